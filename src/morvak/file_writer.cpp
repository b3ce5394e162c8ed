/*
 * Gathers output in a buffer and writes it in blocks; with more than one hardware thread, a second
 * buffer lets a background thread write one block while the next is filled. Appends that do not
 * fit go through AppendLarge, which empties the buffer by way of HandOver or Flush. A refused
 * background write surfaces only at the next HandOver or Flush, so a last Flush is needed to learn
 * of it.
 */
#include "morvak/file_writer.h"

#include <algorithm>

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
      display_name_(std::move(display_name)),
      buffer_size_(buffer_size),
      buffer_(new char[buffer_size]),
      overlapped_(std::thread::hardware_concurrency() > 1),
      spare_(overlapped_ ? new char[buffer_size] : nullptr) {}

FileWriter::~FileWriter() {
  // Waits for the thread, which still reads a buffer about to be freed; bytes not yet flushed are
  // dropped.
  if (pending_.joinable()) pending_.join();
}

void FileWriter::AppendLine(std::string_view line, std::uint64_t count) {
  const std::size_t record = line.size() + kLineEndSize;
  while (count > 0) {
    // With a 100-byte buffer, 90 filled, and an 8-byte line, one 10-byte record fits; the next one
    // goes through AppendLarge into an emptied buffer, after which 9 more fit.
    if (record > buffer_size_ - filled_) {
      AppendLarge(line.data(), line.size());
      Append(kLineEnd, kLineEndSize);
      --count;
      continue;
    }
    // One copy of the line, then the copies made so far copied on after them, doubling each
    // time: a line met a million times costs a few large copies, not a million small ones.
    char* const first = buffer_.get() + filled_;
    std::memcpy(first, line.data(), line.size());
    first[line.size()] = kLineEnd[0];
    first[line.size() + 1] = kLineEnd[1];
    const std::uint64_t room = (buffer_size_ - filled_) / record;
    const auto copies = static_cast<std::size_t>(std::min(count, room));
    // Five copies are made as 1, 2, 4, 5.
    for (std::size_t made = 1; made < copies;) {
      const std::size_t more = std::min(made, copies - made);
      std::memcpy(first + made * record, first, more * record);
      made += more;
    }
    filled_ += copies * record;
    count -= copies;
  }
}

void FileWriter::AppendLarge(const char* bytes, std::size_t size) {
  if (size < buffer_size_) {
    HandOver();
    std::memcpy(buffer_.get(), bytes, size);
    filled_ = size;
    return;
  }
  // Earlier bytes must reach the descriptor before this direct write, or the output would be out
  // of order.
  Flush();
  const platform::WriteResult written = platform::WriteAll(fd_, bytes, size);
  if (written.error != 0) FailOnFile(write_action_, display_name_, written.error);
}

void FileWriter::HandOver() {
  // The running thread reads the spare buffer until it is joined; swapping sooner would overwrite
  // bytes still being written.
  FinishPending();
  if (filled_ == 0) return;
  if (!overlapped_) {
    const platform::WriteResult written = platform::WriteAll(fd_, buffer_.get(), filled_);
    filled_ = 0;
    if (written.error != 0) FailOnFile(write_action_, display_name_, written.error);
    return;
  }
  std::swap(buffer_, spare_);
  pending_ = std::thread([this, bytes = spare_.get(), size = filled_] {
    pending_error_ = platform::WriteAll(fd_, bytes, size).error;
  });
  filled_ = 0;
}

void FileWriter::FinishPending() {
  if (!pending_.joinable()) return;
  pending_.join();
  const int error = pending_error_;
  pending_error_ = 0;
  if (error != 0) FailOnFile(write_action_, display_name_, error);
}

void FileWriter::Flush() {
  HandOver();
  FinishPending();
}

}  // namespace talverin::morvak
