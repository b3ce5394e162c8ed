#include "morvak/common/file_writer.h"

#include <algorithm>

#include "base/platform/posix_file.h"
#include "morvak/common/failure.h"
#include "morvak/common/low_byte_escape.h"
#include "morvak/common/threads.h"

namespace morvak {

FileWriter::FileWriter(int fd, std::string write_action, std::string display_name, std::size_t buffer_size,
                       ThreadCount threads)
    : fd_(fd),
      write_action_(std::move(write_action)),
      display_name_(std::move(display_name)),
      buffer_size_(buffer_size),
      threads_(threads),
      buffer_(new char[buffer_size]) {}

FileWriter::~FileWriter() {
  if (pending_.joinable()) pending_.join();
}

void FileWriter::AppendLarge(const char* bytes, std::size_t size) {
  if (size < buffer_size_) {
    HandOver();
    std::memcpy(buffer_.get(), bytes, size);
    filled_ = size;
    return;
  }
  WriteThrough(bytes, size);
}

void FileWriter::WriteThrough(const char* bytes, std::size_t size) {
  Flush();
  // Bytes made elsewhere are copied only when they hold an escape to undo.
  std::string unescaped;
  if (undo_escape_ && (open_pair_ || std::memchr(bytes, '\x01', size) != nullptr)) {
    unescaped.assign(bytes, size);
    unescaped.resize(Unescaped(unescaped.data(), size));
    bytes = unescaped.data();
    size = unescaped.size();
  }
  const platform::WriteResult written = Write(bytes, size);
  if (written.error != 0) FailOnFile(write_action_, display_name_, written.error);
}

// Whether to overlap is settled at the first block handed over before the end, so that an
// output of one block never asks how many processors there are.
void FileWriter::HandOver() {
  FinishPending();
  if (filled_ == 0) return;
  if (overlapped_ == Overlap::kNotDecided) overlapped_ = threads_.AtOnce() > 1 ? Overlap::kYes : Overlap::kNo;
  if (overlapped_ == Overlap::kNo) return WriteHere();
  if (spare_ == nullptr) spare_.reset(new char[buffer_size_]);
  std::swap(buffer_, spare_);
  const std::size_t size = filled_;
  filled_ = 0;
  // Without a thread to spare the block is written here and now, its error found by the next
  // FinishPending as a thread's would be.
  pending_ = StartOrRunHere([this, bytes = spare_.get(), size] {
    pending_error_ = Write(bytes, Unescaped(bytes, size)).error;
  });
}

void FileWriter::WriteHere() {
  const platform::WriteResult written = Write(buffer_.get(), Unescaped(buffer_.get(), filled_));
  filled_ = 0;
  if (written.error != 0) FailOnFile(write_action_, display_name_, written.error);
}

void FileWriter::FinishPending() {
  if (pending_.joinable()) pending_.join();
  const int error = pending_error_;
  pending_error_ = 0;
  if (error != 0) FailOnFile(write_action_, display_name_, error);
}

// On the writing thread of the moment, one at a time: a block written by a helper thread is
// waited for before the next write.
platform::WriteResult FileWriter::Write(const char* bytes, std::size_t size) {
  const platform::WriteResult written = platform::WriteAll(fd_, bytes, size);
  if (writeback_ != nullptr) writeback_->Wrote(written.written);
  return written;
}

// Called for one block at a time, the blocks in the order they are written.
std::size_t FileWriter::Unescaped(char* bytes, std::size_t size) {
  return undo_escape_ ? UndoLowByteEscape(bytes, size, open_pair_) : size;
}

// The last block is waited for at once, so another thread would gain nothing.
void FileWriter::Flush() {
  FinishPending();
  if (filled_ != 0) WriteHere();
}

}  // namespace morvak
