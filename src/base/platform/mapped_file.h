// A regular file mapped read-only into memory, so that the bytes of its lines can be kept
// where they lie rather than copied. Another process that cuts the file short under the
// mapping makes a read of the pages past its new end fault with SIGBUS: a guarded mapping has
// such a fault removed the recorded temporary files (cleanup_signals.h), its own message
// written to standard error and the process ended with its own exit status, all with
// async-signal-safe calls. A SIGBUS anywhere else keeps its default action. Calls never throw.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/platform/posix_file.h"

namespace platform {

class MappedFile {
 public:
  // Maps the first `size` bytes of the file open for reading at `fd`; on failure nothing is
  // mapped and error() tells why. A fault inside the mapping writes `cut_short_message` (cut
  // to a fixed length) and exits with `exit_status`. REQUIRES: size > 0.
  MappedFile(int fd, std::size_t size, std::string_view cut_short_message, int exit_status);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool mapped() const { return bytes_ != nullptr; }
  const char* bytes() const { return bytes_; }
  std::size_t size() const { return size_; }
  SystemError error() const { return error_; }

 private:
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  int guard_ = -1;  // its place in the table of guarded mappings
  SystemError error_ = 0;
};

// Gives back the pages of a mapping that hold [begin, begin + length), including the pages the
// ends lie in: they leave the process's memory, and a later read maps them again from the file.
void ReleaseMappedPages(const char* begin, std::size_t length);

}  // namespace platform
