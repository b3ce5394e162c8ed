// The floor of a phase of a run: the same bytes read and written through the same system calls
// as the phase, one text line file's block at a time, by a copy loop that does nothing else.
// It reads INPUT to its end a block at a time and, keeping pace with the reading, writes
// OUTPUT_BYTES bytes to OUTPUT a full block at a time, as the phase interleaves them, the last
// partial block at the end. Prints the seconds taken.
//   block_floor INPUT OUTPUT OUTPUT_BYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/platform/file_size.h"
#include "base/platform/posix_file.h"
#include "talverin/files/text_line_file.h"

namespace {

constexpr long long kBlockSize = talverin::TextLineFile::kBlockSize;

void WriteBlock(int fd, const char* bytes, long long count) {
  if (platform::WriteAll(fd, bytes, static_cast<std::size_t>(count)).error != 0) {
    std::fprintf(stderr, "block_floor: write failed\n");
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: block_floor INPUT OUTPUT OUTPUT_BYTES\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const platform::OpenResult in = platform::OpenExistingForReading(argv[1]);
  const platform::OpenResult out = platform::CreateOrTruncateForWriting(argv[2]);
  if (in.error != 0 || out.error != 0) {
    std::fprintf(stderr, "block_floor: cannot open\n");
    return 1;
  }
  const long long input_bytes = static_cast<long long>(platform::RegularFileSize(in.fd).value_or(1));
  const long long output_bytes = std::atoll(argv[3]);
  // Two blocks, as a run has one for the file it reads and one for the file it writes.
  const std::unique_ptr<char[]> read_block(new char[kBlockSize]);
  const std::unique_ptr<char[]> write_block(new char[kBlockSize]());
  long long read_bytes = 0;
  long long written = 0;
  for (;;) {
    const platform::ReadResult got = platform::ReadSome(in.fd, read_block.get(), kBlockSize);
    if (got.error != 0) {
      std::fprintf(stderr, "block_floor: read failed\n");
      return 1;
    }
    if (got.count == 0) break;
    read_bytes += static_cast<long long>(got.count);
    // Full output blocks only while reading, the partial last one at the end, as a run does.
    while (written + kBlockSize <= output_bytes && (written + kBlockSize) * input_bytes <= read_bytes * output_bytes) {
      WriteBlock(out.fd, write_block.get(), kBlockSize);
      written += kBlockSize;
    }
  }
  while (written + kBlockSize <= output_bytes) {
    WriteBlock(out.fd, write_block.get(), kBlockSize);
    written += kBlockSize;
  }
  if (written < output_bytes) WriteBlock(out.fd, write_block.get(), output_bytes - written);
  platform::CloseFile(in.fd);
  if (platform::CloseFile(out.fd) != 0) {
    std::fprintf(stderr, "block_floor: write failed\n");
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f\n", seconds);
  return 0;
}
