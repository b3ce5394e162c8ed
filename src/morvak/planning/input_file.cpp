/*
 * Gives a sort's input in two ways: ReadBlock moves through the descriptor in order and updates
 * the object's state, while ReadAt and the mapping leave that state alone. The line format decides
 * whether ReadBlock escapes a block or watches it for line ends, so it has to be set before the
 * first read. However the descriptor was come by, the object closes it.
 */
#include "morvak/planning/input_file.h"

#include <cstring>
#include <limits>

#include "base/platform/file_size.h"
#include "morvak/common/failure.h"

namespace morvak {

InputFile::InputFile(const std::string& path, std::string display_name, Progress& progress)
    : display_name_(std::move(display_name)), progress_(progress) {
  const platform::OpenResult opened = platform::OpenExistingForReading(path);
  if (opened.fd < 0) FailOnFile("cannot open", display_name_, opened.error);
  fd_ = opened.fd;
  platform::IdentityOf(fd_, identity_);
}

InputFile::InputFile(int fd, std::string display_name, Progress& progress)
    : fd_(fd), display_name_(std::move(display_name)), progress_(progress) {
  platform::IdentityOf(fd_, identity_);
}

std::unique_ptr<InputFile> InputFile::Adopt(int fd, std::string display_name, Progress& progress) {
  return std::unique_ptr<InputFile>(new InputFile(fd, std::move(display_name), progress));
}

InputFile::~InputFile() { platform::CloseFile(fd_); }

std::size_t InputFile::ReadBlock(char* buffer, std::size_t capacity) {
  const bool line_feeds = line_format_ == lines::LineFormat::kLineFeed;
  // Bytes held back by an earlier escape go out before the file is read again, which keeps them in
  // order; the progress counted them when they were read.
  if (line_feeds && escaped_.holding()) return escaped_.TakeHeld(buffer, capacity);
  const platform::ReadResult read = platform::ReadSome(fd_, buffer, capacity);
  if (read.error != 0) FailOnFile("cannot read", display_name_, read.error);
  progress_.Read(read.count);
  if (line_feeds) return escaped_.Escape(buffer, read.count, capacity);
  // Once a CR has been seen, nothing more is looked at.
  if (line_format_ == lines::LineFormat::kCarriageReturn && !held_carriage_return_) {
    held_carriage_return_ = std::memchr(buffer, '\r', read.count) != nullptr;
    // An LF stays noted across blocks: after "a\nb" and then "c", which has none, the flag is
    // still set.
    held_line_feed_ = held_line_feed_ || std::memchr(buffer, '\n', read.count) != nullptr;
  }
  return read.count;
}

std::size_t InputFile::ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) const {
  const platform::ReadResult read = platform::ReadSomeAt(fd_, buffer, capacity, offset);
  if (read.error != 0) FailOnFile("cannot read", display_name_, read.error);
  return read.count;
}

void InputFile::MapReadOnly(std::uint64_t size, int exit_status) {
  // Where size_t has 32 bits, the cast below would cut 5 GiB down to 1 GiB; such a file stays
  // unmapped.
  if (size > std::numeric_limits<std::size_t>::max()) return;
  const std::string message =
      "morvak: cannot read " + Quoted(display_name_) + ": the file was cut short while it was sorted\n";
  mapping_.emplace(fd_, static_cast<std::size_t>(size), message, exit_status);
}

std::optional<std::uint64_t> InputFile::size() const { return platform::RegularFileSize(fd_); }

}  // namespace morvak
