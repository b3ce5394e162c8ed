/*
 * Keeps spills back to back in one nameless file. A writer starts where the finished spills end
 * and moves that end when it finishes; readers pass their own offsets with each read, so many can
 * share the descriptor. Once all finished spills have been released, the next writer starts again
 * at the beginning of the file.
 */
#include "morvak/spills/spill_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/platform/posix_file.h"
#include "base/platform/temp_files.h"
#include "morvak/common/failure.h"

namespace morvak {
namespace {

constexpr unsigned kNumberDigitBits = 7;
constexpr unsigned char kMoreDigits = 0x80;
constexpr unsigned char kDigitMask = 0x7F;
// 64 bits at 7 a byte need 10 bytes.
constexpr std::size_t kMaxNumberBytes = 10;
constexpr std::size_t kMaxHeaderBytes = 2 * kMaxNumberBytes;

// The lowest digits come first, and each byte but the last has its high bit set: 300 becomes AC
// 02. Zero still takes one byte.
std::size_t PutNumber(char* out, std::uint64_t value) {
  std::size_t size = 0;
  while (value >= kMoreDigits) {
    out[size++] = static_cast<char>((value & kDigitMask) | kMoreDigits);
    value >>= kNumberDigitBits;
  }
  out[size++] = static_cast<char>(value);
  return size;
}

}  // namespace

SpillFile::SpillFile(const std::string& directory) : directory_(directory.empty() ? "." : directory) {
  const platform::OpenResult opened = platform::CreateNamelessFile(directory);
  if (opened.fd < 0) FailOnFile("cannot create temporary file in", directory_, opened.error);
  fd_ = opened.fd;
}

SpillFile::~SpillFile() { platform::CloseFile(fd_); }

// A finished spill must be released once at most, since its size is taken off an unsigned count
// that has to come out at exactly 0 for the file to be reused.
void SpillFile::Release(const Spill& spill) {
  platform::ReleaseFileRange(fd_, spill.offset, spill.size);
  unreleased_ -= spill.size;
  if (unreleased_ == 0) end_ = 0;
}

SpillWriter::SpillWriter(SpillFile& file, std::size_t buffer_size, ThreadCount threads)
    : file_(file),
      offset_(file.end_),
      writer_(file.fd(), "cannot write temporary file in", file.directory(), buffer_size, threads) {
  // `end_` may have gone back to 0 since the last write, so the descriptor's position cannot be
  // relied on.
  const platform::SystemError error = platform::SetPosition(file.fd(), offset_);
  if (error != 0) FailOnFile("cannot write temporary file in", file.directory(), error);
}

void SpillWriter::AppendLine(std::string_view line, std::uint64_t count) {
  char header[kMaxHeaderBytes];
  std::size_t size = PutNumber(header, line.size());
  size += PutNumber(header + size, count);
  writer_.Append(header, size);
  writer_.Append(line.data(), line.size());
  size_ += size + line.size();
}

// `end_` moves only here, so the spill of a writer that never finishes is overwritten by the next
// writer.
Spill SpillWriter::Finish() {
  writer_.Flush();
  file_.end_ = offset_ + size_;
  file_.unreleased_ += size_;
  return {&file_, offset_, size_};
}

SpillReader::SpillReader(const Spill& spill, std::size_t buffer_size, Progress& progress)
    : spill_(spill), progress_(progress), buffer_(buffer_size) {}

// True when at least `size` unread bytes are buffered, reading on as needed; false when the
// spill ends first.
bool SpillReader::Ensure(std::size_t size) {
  if (end_ - begin_ >= size) return true;
  // This moves the bytes that the last line's view points at, which is why that view ends with the
  // next step.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  if (buffer_.size() < size) buffer_.resize(size);
  while (end_ < size && read_ < spill_.size) {
    // Reads fill the whole buffer where they can, but stop at the spill's end, as another spill
    // may follow it in the file.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, spill_.size - read_));
    const platform::ReadResult read = platform::ReadSomeAt(spill_.file->fd(), buffer_.data() + end_, wanted, spill_.offset + read_);
    if (read.error != 0) FailOnFile("cannot read temporary file in", spill_.file->directory(), read.error);
    // The file ended before the spill did; without this the loop would not end.
    if (read.count == 0) FailOnFile("cannot read temporary file in", spill_.file->directory(), EIO);
    end_ += read.count;
    read_ += read.count;
    progress_.Merged(read.count);
  }
  return end_ - begin_ >= size;
}

// Checks no bounds: Next buffers the header first. AC 02 gives 44, then 2 shifted by 7, together
// 300.
std::uint64_t SpillReader::TakeNumber() {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (;;) {
    const auto digit = static_cast<unsigned char>(buffer_[begin_++]);
    value |= static_cast<std::uint64_t>(digit & kDigitMask) << shift;
    if ((digit & kMoreDigits) == 0) return value;
    shift += kNumberDigitBits;
  }
}

bool SpillReader::Next() {
  // The result is ignored because the last records may be shorter than the largest header; only an
  // empty buffer means the end.
  Ensure(kMaxHeaderBytes);
  if (begin_ == end_) return false;
  const std::size_t length = TakeNumber();
  count_ = TakeNumber();
  // This may move or reallocate the buffer, so the view is made after it.
  Ensure(length);
  line_ = std::string_view(buffer_.data() + begin_, length);
  begin_ += length;
  return true;
}

}  // namespace morvak
