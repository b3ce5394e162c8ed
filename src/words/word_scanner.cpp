#include "words/word_scanner.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

[[maybe_unused]] std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }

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

// Copies the line into `lowered_` with A-Z made a-z and zero bytes after it up to a whole
// number of 64-byte pieces, and sets one bit in `word_bytes_` for every byte that belongs to a
// word: each letter, and each apostrophe or hyphen with a letter directly before and after it.
// Words are then read off the bits as runs: found by counting bits, not by looking at bytes.
void WordScanner::MarkWordBytes(std::string_view line) {
  const std::size_t pieces = (line.size() + 63) / 64;
  // Past the pieces, room for a word's bytes to be copied as one whole load.
  lowered_.resize(pieces * 64 + TextLineFile::kWritePadding);
  // One more piece of zeros on each side, so neighbours need no test at the ends.
  word_bytes_.assign(pieces + 2, 0);
  joiners_.resize(pieces);
  if (pieces == 0) return;
  char* const out = lowered_.data();
  std::memcpy(out, line.data(), line.size());
  std::memset(out + line.size(), 0, pieces * 64 - line.size());
  std::uint64_t* const letters = word_bytes_.data() + 1;
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    std::uint64_t letter_bits = 0;
    std::uint64_t joiner_bits = 0;
    char* const p = out + piece * 64;
#if defined(__SSE2__)
    const __m128i upper_a = _mm_set1_epi8('A');
    const __m128i lower_a = _mm_set1_epi8('a');
    const __m128i last = _mm_set1_epi8('z' - 'a');
    const __m128i case_bit = _mm_set1_epi8('a' - 'A');
    const __m128i apostrophe = _mm_set1_epi8('\'');
    const __m128i hyphen = _mm_set1_epi8('-');
    for (int chunk = 0; chunk < 4; ++chunk) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + chunk * 16));
      // Unsigned "c - 'A' <= 25" marks the capitals; they get the case bit.
      const __m128i from_upper = _mm_sub_epi8(bytes, upper_a);
      const __m128i is_upper = _mm_cmpeq_epi8(_mm_min_epu8(from_upper, last), from_upper);
      bytes = _mm_add_epi8(bytes, _mm_and_si128(is_upper, case_bit));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + chunk * 16), bytes);
      const __m128i from_lower = _mm_sub_epi8(bytes, lower_a);
      const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(from_lower, last), from_lower);
      const __m128i is_joiner = _mm_or_si128(_mm_cmpeq_epi8(bytes, apostrophe), _mm_cmpeq_epi8(bytes, hyphen));
      const int shift = chunk * 16;
      letter_bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_letter)) & 0xFFFF) << shift;
      joiner_bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_joiner)) & 0xFFFF) << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
      p[i] = kLower[static_cast<unsigned char>(p[i])];
      if (ClassOf(p[i]) == kLetter) letter_bits |= std::uint64_t{1} << i;
      if (ClassOf(p[i]) == kJoiner) joiner_bits |= std::uint64_t{1} << i;
    }
#endif
    letters[piece] = letter_bits;
    joiners_[piece] = joiner_bits;
  }
  // A joiner stays in a word only with a letter directly before and after it. Done in place
  // from the last piece down, so the piece before is still letters only; the piece after may
  // have joiner bits by now, but not at bit 0 when this piece's bit 63 is a joiner (two
  // joiners in a row never join), so its bit 0 still tells a letter where it is looked at.
  for (std::size_t piece = pieces; piece-- > 0;) {
    const std::uint64_t here = letters[piece];
    const std::uint64_t before = (here << 1) | ((letters + piece)[-1] >> 63);
    const std::uint64_t after = (here >> 1) | (letters[piece + 1] << 63);
    letters[piece] = here | (joiners_[piece] & before & after);
  }
}

// Calls `take(start, end)` for each word of the line MarkWordBytes has marked, in order. The
// ends of runs of word bits are the places where a bit differs from the one before it: at
// each such place a word starts or ends, by turns. The piece after the last one is all zeros
// and ends a word that runs to the end of the line.
template <typename Take>
void WordScanner::ForEachWord(std::size_t size, Take take) const {
  const std::size_t pieces = (size + 63) / 64;
  const std::uint64_t* const word_bytes = word_bytes_.data() + 1;
  std::uint32_t start = 0;
  bool in_word = false;
  for (std::size_t piece = 0; piece <= pieces; ++piece) {
    const std::uint64_t here = word_bytes[piece];
    std::uint64_t changes = here ^ ((here << 1) | ((word_bytes + piece)[-1] >> 63));
    const auto base = static_cast<std::uint32_t>(piece * 64);
    for (; changes != 0; changes &= changes - 1) {
      const std::uint32_t at = base + static_cast<std::uint32_t>(__builtin_ctzll(changes));
      if (in_word) take(start, at);
      start = at;
      in_word = !in_word;
    }
  }
}

void WordScanner::ScanLine(std::string_view line) {
  MarkWordBytes(line);
  const char* const lowered = lowered_.data();
  // The pending word and its lower-cased copy are at most as long as the line: when even two
  // texts of the line's length fit beside what the store holds, no word of this line can run
  // out of string space, and its charges need not be taken one word at a time.
  if (TextStore::InUse() + 2 * TextStore::CostOf(line.size()) > TextStore::kCapacity) {
    ForEachWord(line.size(), [&](std::uint32_t start, std::uint32_t end) {
      WriteWordCharged(std::string_view(lowered + start, end - start));
    });
    return;
  }
  TextLineFile::PaddedLineWriter out(unsorted_word_file_);
  std::int64_t words = 0;
  ForEachWord(line.size(), [&](std::uint32_t start, std::uint32_t end) {
    out.Write(std::string_view(lowered + start, end - start));
    ++words;
  });
  out.Finish();
  number_of_words_ += words;
}

void WordScanner::ScanFile(TextLineFile& text, CallSite site) {
  // Most lines lie whole in the block just read and are taken in one go; the rest one by one.
  const auto scan = [this](std::string_view line) { ScanLine(line); };
  while (!text.AtEnd(site)) {
    ScanLine(text.ReadLine(site));
    text.ReadWholeLines(scan, site);
  }
}

// The word is already lower-cased; the copy is charged as the store counts it.
void WordScanner::WriteWordCharged(std::string_view word) {
  pending_word_charge_.Hold(word.size(), CallSite::current());
  lowered_copy_charge_.Hold(word.size(), CallSite::current());
  ++number_of_words_;
  unsorted_word_file_.WriteLine(word);
  lowered_copy_charge_.Release();
  pending_word_charge_.Release();
}

}  // namespace talverin
