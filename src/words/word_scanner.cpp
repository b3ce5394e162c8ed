#include "words/word_scanner.h"

#include <array>

namespace talverin {
namespace {

enum ByteClass : std::uint8_t { kSeparator = 0, kLetter = 1, kJoiner = 2 };

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kLetter;
  table['\''] = kJoiner;
  table['-'] = kJoiner;
  return table;
}

constexpr std::array<char, 256> MakeLowerTable() {
  std::array<char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return table;
}

constexpr std::array<std::uint8_t, 256> kClass = MakeClassTable();
constexpr std::array<char, 256> kLower = MakeLowerTable();

std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }

const char* SkipLetters(const char* p, const char* end) {
  while (p < end && ClassOf(*p) == kLetter) ++p;
  return p;
}

void LowerCaseInto(std::string_view text, std::string& out) {
  out.resize(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = kLower[static_cast<unsigned char>(text[i])];
}

}  // namespace

bool IsLetter(unsigned char byte) { return kClass[byte] == kLetter; }

std::string LowerCase(std::string_view text) {
  std::string copy;
  LowerCaseInto(text, copy);
  return copy;
}

void WordScanner::ScanLine(std::string_view line) {
  const char* p = line.data();
  const char* const end = p + line.size();
  while (p < end) {
    while (p < end && ClassOf(*p) != kLetter) ++p;
    if (p == end) break;
    const char* const start = p;
    p = SkipLetters(p, end);
    // An apostrophe or hyphen stays only with a letter directly before and after it.
    while (end - p >= 2 && ClassOf(p[0]) == kJoiner && ClassOf(p[1]) == kLetter) p = SkipLetters(p + 1, end);
    WriteWord(std::string_view(start, static_cast<std::size_t>(p - start)));
  }
}

void WordScanner::WriteWord(std::string_view word) {
  pending_word_charge_.Hold(word.size(), CallSite::current());
  lowered_copy_charge_.Hold(word.size(), CallSite::current());
  ++number_of_words_;
  LowerCaseInto(word, lowered_);
  unsorted_word_file_.WriteLine(lowered_);
  lowered_copy_charge_.Release();
  pending_word_charge_.Release();
}

}  // namespace talverin
