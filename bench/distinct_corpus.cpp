// A text with millions of distinct words, for the many-distinct corpus: each word is two words
// of a word list run together (so it is still one word by the scanning rules), picked by a
// fixed pseudo-random sequence, ten to a line, lines ending in CR LF, up to SIZE bytes.
//   distinct_corpus WORD_LIST SIZE > OUTPUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: distinct_corpus WORD_LIST SIZE\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  std::vector<std::string> words;
  for (std::string w; std::getline(list, w);) {
    bool plain = !w.empty();
    for (const unsigned char c : w) plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    if (plain) words.push_back(w);
  }
  if (words.empty()) return 1;
  const long long size = std::atoll(argv[2]);
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&state, &words]() -> const std::string& {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return words[(state >> 33) % words.size()];
  };
  std::string out;
  long long total = 0;
  while (total < size) {
    std::string line;
    for (int i = 0; i < 10; ++i) {
      if (i > 0) line += i % 4 == 0 ? ", " : " ";
      line += next();
      line += next();
    }
    line += ".\r\n";
    total += static_cast<long long>(line.size());
    out += line;
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), stdout);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
