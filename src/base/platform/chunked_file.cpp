/*
 * Moves bytes between a descriptor and its callers through one buffer made on first need. Read
 * treats the buffer as a window from ahead_begin_ to ahead_end_, Write as pending_ bytes from its
 * start, so one object serves one direction at a time. Full chunks, Flush and Close all reach the
 * descriptor through WriteOut.
 */
#include "base/platform/chunked_file.h"

#include <algorithm>
#include <cstring>

namespace platform {

ChunkedFile::~ChunkedFile() {
  if (fd_ >= 0) CloseFile(fd_);
}

char* ChunkedFile::Buffer() {
  if (buffer_ == nullptr) buffer_.reset(new char[kChunkSize]);
  return buffer_.get();
}

ReadResult ChunkedFile::Read(char* buffer, std::size_t capacity) {
  // Only an empty window lets a read go to the descriptor, which keeps the bytes in order.
  if (ahead_begin_ == ahead_end_) {
    // A caller that asks for a whole chunk or more gains nothing from a copy.
    if (capacity >= kChunkSize) return ReadSome(fd_, buffer, capacity);
    const ReadResult read = ReadSome(fd_, Buffer(), kChunkSize);
    if (read.error != 0 || read.count == 0) return read;
    ahead_begin_ = 0;
    ahead_end_ = read.count;
  }
  const std::size_t count = std::min(capacity, ahead_end_ - ahead_begin_);
  std::memcpy(buffer, buffer_.get() + ahead_begin_, count);
  ahead_begin_ += count;
  return {count, 0};
}

SystemError ChunkedFile::Write(const char* data, std::size_t size) {
  // A caller that hands over a whole chunk or more gains nothing from a copy.
  if (pending_ == 0 && size >= kChunkSize) return WriteOut(data, size);
  while (size > 0) {
    // With 262,000 bytes pending and 1,000 given, 144 fill the chunk, which is written, and 856
    // stay pending.
    const std::size_t count = std::min(size, kChunkSize - pending_);
    std::memcpy(Buffer() + pending_, data, count);
    pending_ += count;
    data += count;
    size -= count;
    if (pending_ == kChunkSize) {
      if (const SystemError error = Flush(); error != 0) return error;
    }
  }
  return 0;
}

SystemError ChunkedFile::Flush() {
  const std::size_t pending = pending_;
  // Reset before writing, so a later Flush or Close does not write a failed chunk again.
  pending_ = 0;
  return pending == 0 ? 0 : WriteOut(buffer_.get(), pending);
}

SystemError ChunkedFile::WriteOut(const char* data, std::size_t size) { return WriteAll(fd_, data, size).error; }

SystemError ChunkedFile::Close() {
  if (fd_ < 0) return 0;
  const SystemError write_error = Flush();
  const SystemError close_error = CloseFile(fd_);
  fd_ = -1;
  buffer_.reset();
  return write_error != 0 ? write_error : close_error;
}

}  // namespace platform
