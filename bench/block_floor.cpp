// The floor of a phase of a run: the same bytes read and written through the same platform
// file as the phase, 512-byte blocks above chunked system calls, by a copy loop that does
// nothing else. It reads INPUT to its end a block at a time and, keeping pace with the
// reading, writes OUTPUT_BYTES bytes to OUTPUT a block at a time, as the phase interleaves
// them. Prints the seconds taken.
//   block_floor INPUT OUTPUT OUTPUT_BYTES
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "base/platform/chunked_file.h"
#include "base/platform/file_size.h"
#include "base/platform/posix_file.h"

namespace {

using platform::ChunkedFile;

constexpr long long kBlockSize = 512;

void WriteBlock(ChunkedFile& file, const char* bytes, long long count) {
  if (file.Write(bytes, static_cast<std::size_t>(count)) != 0) {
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
  const platform::OpenResult opened_in = platform::OpenExistingForReading(argv[1]);
  const platform::OpenResult opened_out = platform::CreateOrTruncateForWriting(argv[2]);
  if (opened_in.error != 0 || opened_out.error != 0) {
    std::fprintf(stderr, "block_floor: cannot open\n");
    return 1;
  }
  ChunkedFile in(opened_in.fd);
  ChunkedFile out(opened_out.fd);
  const long long input_bytes = static_cast<long long>(platform::RegularFileSize(opened_in.fd).value_or(1));
  const long long output_bytes = std::atoll(argv[3]);
  char block[kBlockSize] = {};
  long long read_bytes = 0;
  long long written = 0;
  for (;;) {
    const platform::ReadResult got = in.Read(block, kBlockSize);
    if (got.error != 0) {
      std::fprintf(stderr, "block_floor: read failed\n");
      return 1;
    }
    if (got.count == 0) break;
    read_bytes += static_cast<long long>(got.count);
    // Full output blocks only while reading, the partial last one at the end, as a run does.
    while (written + kBlockSize <= output_bytes && (written + kBlockSize) * input_bytes <= read_bytes * output_bytes) {
      WriteBlock(out, block, kBlockSize);
      written += kBlockSize;
    }
  }
  while (written + kBlockSize <= output_bytes) {
    WriteBlock(out, block, kBlockSize);
    written += kBlockSize;
  }
  if (written < output_bytes) WriteBlock(out, block, output_bytes - written);
  in.Close();
  if (out.Close() != 0) {
    std::fprintf(stderr, "block_floor: write failed\n");
    return 1;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f\n", seconds);
  return 0;
}
