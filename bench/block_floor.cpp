// The floor of a phase of a run: the same number of 512-byte reads and writes as the phase
// makes, done by a copy loop that does nothing else. It reads INPUT to its end one block per
// system call and, keeping pace with the reading, writes OUTPUT_BYTES bytes to OUTPUT one
// block per system call, as the phase interleaves them. Prints the seconds taken.
//   block_floor INPUT OUTPUT OUTPUT_BYTES
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr long long kBlockSize = 512;

void WriteBlock(int fd, const char* bytes, long long count) {
  if (write(fd, bytes, static_cast<size_t>(count)) != count) {
    std::perror("write");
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
  const int in = open(argv[1], O_RDONLY);
  const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("open");
    return 1;
  }
  struct stat st {};
  fstat(in, &st);
  const long long input_bytes = st.st_size > 0 ? st.st_size : 1;
  const long long output_bytes = std::atoll(argv[3]);
  char block[kBlockSize] = {};
  long long read_bytes = 0;
  long long written = 0;
  for (;;) {
    const ssize_t got = read(in, block, kBlockSize);
    if (got < 0) {
      std::perror("read");
      return 1;
    }
    if (got == 0) break;
    read_bytes += got;
    // Full output blocks only while reading, the partial last one at the end, as a run does.
    while (written + kBlockSize <= output_bytes &&
           (written + kBlockSize) * input_bytes <= read_bytes * output_bytes) {
      WriteBlock(out, block, kBlockSize);
      written += kBlockSize;
    }
  }
  while (written + kBlockSize <= output_bytes) {
    WriteBlock(out, block, kBlockSize);
    written += kBlockSize;
  }
  if (written < output_bytes) WriteBlock(out, block, output_bytes - written);
  close(in);
  close(out);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f\n", seconds);
  return 0;
}
