// Buffered writing to an open descriptor, in large blocks. Lines go out as their bytes and CR
// LF, as many times as asked. A refused write throws a Failure with `write_action` and the
// file's name ("cannot write" 'words.sw'); the descriptor stays the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace talverin::morvak {

class FileWriter {
 public:
  FileWriter(int fd, std::string write_action, std::string display_name, std::size_t buffer_size);

  void Append(const char* bytes, std::size_t size) {
    if (size <= buffer_size_ - filled_) {
      std::memcpy(buffer_.get() + filled_, bytes, size);
      filled_ += size;
    } else {
      AppendLarge(bytes, size);
    }
  }
  // The line and CR LF, `count` times.
  void AppendLine(std::string_view line, std::uint64_t count);
  // Hands every buffered byte to the system.
  void Flush();

 private:
  void AppendLarge(const char* bytes, std::size_t size);

  int fd_;
  std::string write_action_;
  std::string display_name_;
  std::size_t buffer_size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t filled_ = 0;
};

}  // namespace talverin::morvak
