#include "morvak/file_writer.h"

#include "morvak/failure.h"
#include "platform/posix_file.h"

namespace talverin::morvak {
namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kLineEndSize = 2;

}  // namespace

FileWriter::FileWriter(int fd, std::string write_action, std::string display_name, std::size_t buffer_size)
    : fd_(fd),
      write_action_(std::move(write_action)),
      display_name_(std::move(display_name)), buffer_size_(buffer_size), buffer_(new char[buffer_size]) {}

void FileWriter::AppendLine(std::string_view line, std::uint64_t count) {
  const std::size_t record = line.size() + kLineEndSize;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (record <= buffer_size_ - filled_) {
      char* out = buffer_.get() + filled_;
      std::memcpy(out, line.data(), line.size());
      out[line.size()] = kLineEnd[0];
      out[line.size() + 1] = kLineEnd[1];
      filled_ += record;
    } else {
      AppendLarge(line.data(), line.size());
      Append(kLineEnd, kLineEndSize);
    }
  }
}

void FileWriter::AppendLarge(const char* bytes, std::size_t size) {
  Flush();
  if (size < buffer_size_) {
    std::memcpy(buffer_.get(), bytes, size);
    filled_ = size;
    return;
  }
  const platform::WriteResult written = platform::WriteAll(fd_, bytes, size);
  if (written.error != 0) FailOnFile(write_action_, display_name_, written.error);
}

void FileWriter::Flush() {
  if (filled_ == 0) return;
  const platform::WriteResult written = platform::WriteAll(fd_, buffer_.get(), filled_);
  if (written.error != 0) FailOnFile(write_action_, display_name_, written.error);
  filled_ = 0;
}

}  // namespace talverin::morvak
