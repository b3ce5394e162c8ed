// A file being sorted, opened for reading (or taken over open) and handed to the line reader
// block by block, each block counted in the sort's progress. A failing open or read throws a
// Failure that names the file as the user gave it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "morvak/common/progress.h"

#include "base/lines/line_reader.h"
#include "base/platform/posix_file.h"

namespace morvak {

class InputFile final : public lines::BlockSource {
 public:
  InputFile(const std::string& path, std::string display_name, Progress& progress);
  // Takes over a descriptor open for reading, which it closes.
  static std::unique_ptr<InputFile> Adopt(int fd, std::string display_name, Progress& progress);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
  // Reads at `offset` without moving the position ReadBlock reads from and without counting
  // progress; safe to call from several threads at once.
  std::size_t ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) const;
  const platform::FileIdentity& identity() const { return identity_; }
  // The bytes reading will give, when the file is one that knows (a regular file).
  std::optional<std::uint64_t> size() const;
  int fd() const { return fd_; }

 private:
  InputFile(int fd, std::string display_name, Progress& progress);

  int fd_ = -1;
  std::string display_name_;
  Progress& progress_;
  platform::FileIdentity identity_;
};

}  // namespace morvak
