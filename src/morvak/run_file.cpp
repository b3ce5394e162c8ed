/*
 * Stores counted lines in a nameless temporary file and reads them back in the order written. Each
 * record is the line's length, its count and then its bytes, with no separator. RunWriter and
 * RunReader share the RunFile's descriptor and so its position: Finish has to be called after the
 * last Take and before the first Next.
 */
#include "morvak/run_file.h"

#include <cstring>

#include "morvak/failure.h"
#include "platform/posix_file.h"
#include "platform/temp_files.h"

namespace talverin::morvak {
namespace {

constexpr unsigned kNumberDigitBits = 7;
constexpr unsigned char kMoreDigits = 0x80;
constexpr unsigned char kDigitMask = 0x7F;
// A 64-bit value at 7 bits a byte needs at most 10 bytes, since 9 hold only 63 bits.
constexpr std::size_t kMaxNumberBytes = 10;
constexpr std::size_t kMaxHeaderBytes = 2 * kMaxNumberBytes;

// Writes the low 7 bits first and sets the top bit on each byte but the last: 300 becomes 0xAC
// 0x02, and TakeNumber adds 44 and 2 << 7 to get 300 back. Zero still takes one byte.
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

RunFile::RunFile(const std::string& directory) : directory_(directory.empty() ? "." : directory) {
  const platform::OpenResult opened = platform::CreateNamelessFile(directory);
  if (opened.fd < 0) FailOnFile("cannot create temporary file in", directory_, opened.error);
  fd_ = opened.fd;
}

RunFile::~RunFile() { platform::CloseFile(fd_); }

RunWriter::RunWriter(RunFile& run, std::size_t buffer_size)
    : run_(run), writer_(run.fd(), "cannot write temporary file in", run.directory(), buffer_size) {}

void RunWriter::Take(std::string_view line, std::uint64_t count) {
  char header[kMaxHeaderBytes];
  std::size_t size = PutNumber(header, line.size());
  size += PutNumber(header + size, count);
  writer_.Append(header, size);
  writer_.Append(line.data(), line.size());
  size_ += size + line.size();
}

void RunWriter::Finish() {
  // Flushed before the rewind, or the buffered tail would be written over the start of the run.
  writer_.Flush();
  run_.size_ = size_;
  const platform::SystemError error = platform::RewindFile(run_.fd());
  if (error != 0) FailOnFile("cannot read temporary file in", run_.directory(), error);
}

RunReader::RunReader(RunFile& run, std::size_t buffer_size, Progress& progress)
    : run_(run), progress_(progress), buffer_(buffer_size) {}

// True when at least `size` unread bytes are buffered, reading on as needed; false when the
// run ends first.
bool RunReader::Ensure(std::size_t size) {
  if (end_ - begin_ >= size) return true;
  // Moving the unread bytes to the front makes room, but it shifts what line_ points at, so a line
  // is good only until the next call of Next.
  std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  // A line longer than the buffer makes it grow. This also keeps the read below from asking for
  // zero bytes, which would look like the end of the run.
  if (buffer_.size() < size) buffer_.resize(size);
  while (end_ < size && !file_ended_) {
    const platform::ReadResult read = platform::ReadSome(run_.fd(), buffer_.data() + end_, buffer_.size() - end_);
    if (read.error != 0) FailOnFile("cannot read temporary file in", run_.directory(), read.error);
    if (read.count == 0) file_ended_ = true;
    end_ += read.count;
    progress_.Merged(read.count);
  }
  return end_ - begin_ >= size;
}

// Reads straight from the buffer without refilling, so the number's bytes must already be there.
std::uint64_t RunReader::TakeNumber() {
  std::uint64_t value = 0;
  unsigned shift = 0;
  for (;;) {
    const auto digit = static_cast<unsigned char>(buffer_[begin_++]);
    value |= static_cast<std::uint64_t>(digit & kDigitMask) << shift;
    if ((digit & kMoreDigits) == 0) return value;
    shift += kNumberDigitBits;
  }
}

bool RunReader::Next() {
  // The result is ignored because the last records may be shorter than the largest header: "ab"
  // counted once takes 4 bytes, not 20. Only an empty buffer means the run is over.
  Ensure(kMaxHeaderBytes);
  if (begin_ == end_) return false;
  const std::size_t length = TakeNumber();
  count_ = TakeNumber();
  Ensure(length);
  line_ = std::string_view(buffer_.data() + begin_, length);
  begin_ += length;
  return true;
}

}  // namespace talverin::morvak
