#include "talverin/words/word_finder.h"

#include <array>

namespace talverin {
namespace {

#if !defined(__SSE2__)
// Without SSE2 a window is classified a byte at a time, through a table, and lower-cased so.
enum ByteClass : std::uint8_t { kSeparator = 0, kLetter = 1, kJoiner = 2 };

constexpr std::array<std::uint8_t, 256> MakeClassTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kLetter;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kLetter;
  table['\''] = kJoiner;
  table['-'] = kJoiner;
  return table;
}

constexpr std::array<std::uint8_t, 256> kClass = MakeClassTable();

std::uint8_t ClassOf(char c) { return kClass[static_cast<unsigned char>(c)]; }
#endif

[[maybe_unused]] char LowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

#if defined(__SSE2__)
// The sixteen bytes with A-Z made a-z: unsigned "c - 'A' <= 25" marks the capitals, and they
// get the case bit.
__m128i LowerSixteen(__m128i bytes) {
  const __m128i from_upper = _mm_sub_epi8(bytes, _mm_set1_epi8('A'));
  const __m128i is_upper = _mm_cmpeq_epi8(_mm_min_epu8(from_upper, _mm_set1_epi8('Z' - 'A')), from_upper);
  return _mm_add_epi8(bytes, _mm_and_si128(is_upper, _mm_set1_epi8('a' - 'A')));
}
#endif

// Writes the 64 bytes at `from` to `to` with A-Z made a-z and tells their letters and joiners:
// bit i of `classes[0]` whether byte i is a letter, of `classes[1]` whether it is an apostrophe
// or hyphen (which may join letters into one word).
void LowerWindow(const char* from, char* to, std::uint64_t* classes) {
  std::uint64_t letters = 0;
  std::uint64_t joiners = 0;
#if defined(__SSE2__)
  const __m128i lower_a = _mm_set1_epi8('a');
  const __m128i last = _mm_set1_epi8('z' - 'a');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i hyphen = _mm_set1_epi8('-');
  for (int quarter = 0; quarter < 4; ++quarter) {
    const __m128i bytes = LowerSixteen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + quarter * 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + quarter * 16), bytes);
    const __m128i from_lower = _mm_sub_epi8(bytes, lower_a);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(from_lower, last), from_lower);
    const __m128i is_joiner = _mm_or_si128(_mm_cmpeq_epi8(bytes, apostrophe), _mm_cmpeq_epi8(bytes, hyphen));
    const int shift = quarter * 16;
    letters |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_letter)) & 0xFFFF) << shift;
    joiners |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_joiner)) & 0xFFFF) << shift;
  }
#else
  for (std::size_t i = 0; i < kWindow; ++i) {
    to[i] = LowerByte(from[i]);
    if (ClassOf(from[i]) == kLetter) letters |= std::uint64_t{1} << i;
    if (ClassOf(from[i]) == kJoiner) joiners |= std::uint64_t{1} << i;
  }
#endif
  classes[0] = letters;
  classes[1] = joiners;
}

}  // namespace

// Lower-cases the text into `lowered_` and classes its windows into `classes_`, two masks a
// window and two cleared ones after the last, the bits past the text's end cleared. Unless the
// text may be read a window past its end, a last, partial window is read through a copy, so
// nothing past the text is read.
template <WordFinder::Reach kReach>
void WordFinder::LowerAndClassify(std::string_view text) {
  const std::size_t windows = (text.size() + kWindow - 1) / kWindow;
  // Past the windows, room for a word's bytes to be copied as one whole load. The buffers only
  // grow: a short text between two long ones must not make the next one fill them anew.
  if (lowered_.size() < windows * kWindow + TextLineFile::kWritePadding) {
    lowered_.resize(windows * kWindow + TextLineFile::kWritePadding);
  }
  if (classes_.size() < 2 * (windows + 1)) classes_.resize(2 * (windows + 1));
  std::uint64_t* const classes = classes_.data();
  const std::size_t whole = kReach == Reach::kWindowBeyond ? windows : text.size() / kWindow;
  for (std::size_t window = 0; window < whole; ++window) {
    LowerWindow(text.data() + window * kWindow, lowered_.data() + window * kWindow, classes + 2 * window);
  }
  if (whole < windows) {
    char tail[kWindow] = {};
    std::memcpy(tail, text.data() + whole * kWindow, text.size() - whole * kWindow);
    LowerWindow(tail, lowered_.data() + whole * kWindow, classes + 2 * whole);
  }
  if (text.size() % kWindow != 0) {
    const std::uint64_t inside = (std::uint64_t{1} << (text.size() % kWindow)) - 1;
    classes[2 * (windows - 1)] &= inside;
    classes[2 * (windows - 1) + 1] &= inside;
  }
  classes[2 * windows] = 0;
  classes[2 * windows + 1] = 0;
}

template void WordFinder::LowerAndClassify<WordFinder::Reach::kTextOnly>(std::string_view text);
template void WordFinder::LowerAndClassify<WordFinder::Reach::kWindowBeyond>(std::string_view text);

}  // namespace talverin
