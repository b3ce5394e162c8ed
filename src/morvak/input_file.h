// The file being sorted, opened for reading and handed to the line reader block by block. A
// failing open or read throws a Failure that names the file as the user gave it.
#pragma once

#include <string>

#include "platform/posix_file.h"
#include "textio/line_reader.h"

namespace talverin::morvak {

class InputFile final : public BlockSource {
 public:
  InputFile(const std::string& path, std::string display_name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
  const platform::FileIdentity& identity() const { return identity_; }

 private:
  int fd_ = -1;
  std::string display_name_;
  platform::FileIdentity identity_;
};

}  // namespace talverin::morvak
