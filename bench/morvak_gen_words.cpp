// Writes about SIZE bytes of generated words, one per line ending in CR LF, drawn uniformly
// from a vocabulary of DISTINCT words of 3 to 12 lower-case letters: the many-distinct input
// of the sort benchmark. Usage: morvak_gen_words SIZE DISTINCT > file
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kMinLength = 3;
constexpr int kLengthSpread = 10;
constexpr std::size_t kBufferSize = 1 << 20;

// A fixed mix of the word's number, so word n is always the same letters.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  return x ^ (x >> 33);
}

int AppendWord(char* out, std::uint64_t number) {
  std::uint64_t bits = Mix(number + 1);
  const int length = kMinLength + static_cast<int>(bits % kLengthSpread);
  bits /= kLengthSpread;
  // The word's number in base 26 ends it, so different numbers never give one word.
  int size = 0;
  for (std::uint64_t n = number; size < length || n > 0; n /= 26) {
    const std::uint64_t letter = (n > 0 || size >= length) ? n % 26 : bits % 26;
    out[size++] = static_cast<char>('a' + letter);
    bits /= 26;
    if (bits == 0) bits = Mix(number + static_cast<std::uint64_t>(size));
  }
  out[size++] = '\r';
  out[size++] = '\n';
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: morvak_gen_words SIZE DISTINCT\n");
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t distinct = std::strtoull(argv[2], nullptr, 10);
  std::string buffer(kBufferSize + 64, '\0');
  std::uint64_t written = 0;
  std::uint64_t state = 12345;
  std::size_t filled = 0;
  while (written < size) {
    state = Mix(state);
    filled += static_cast<std::size_t>(AppendWord(&buffer[filled], state % distinct));
    if (filled >= kBufferSize) {
      std::fwrite(buffer.data(), 1, filled, stdout);
      written += filled;
      filled = 0;
    }
  }
  std::fwrite(buffer.data(), 1, filled, stdout);
  return 0;
}
