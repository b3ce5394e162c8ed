#include "talverin/words/word_scanner.h"

#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "talverin/words/word_too_long.h"

namespace talverin {
namespace {

#if !defined(__SSE2__)
// Without SSE2 a window is classified and lower-cased a byte at a time, through two tables.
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
#endif

constexpr std::size_t kWindow = 64;
static_assert(TextLineFile::kReadPadding >= kWindow);

// A 64-byte window of a line: bit i tells whether byte i is a letter, or an apostrophe or
// hyphen (which may join letters into one word).
struct WindowClasses {
  std::uint64_t letters;
  std::uint64_t joiners;
};

// Writes the 64 bytes at `from` to `to` with A-Z made a-z and tells their letters and joiners.
WindowClasses LowerWindow(const char* from, char* to) {
  WindowClasses classes{0, 0};
#if defined(__SSE2__)
  const __m128i upper_a = _mm_set1_epi8('A');
  const __m128i lower_a = _mm_set1_epi8('a');
  const __m128i last = _mm_set1_epi8('z' - 'a');
  const __m128i case_bit = _mm_set1_epi8('a' - 'A');
  const __m128i apostrophe = _mm_set1_epi8('\'');
  const __m128i hyphen = _mm_set1_epi8('-');
  for (int quarter = 0; quarter < 4; ++quarter) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + quarter * 16));
    // Unsigned "c - 'A' <= 25" marks the capitals; they get the case bit.
    const __m128i from_upper = _mm_sub_epi8(bytes, upper_a);
    const __m128i is_upper = _mm_cmpeq_epi8(_mm_min_epu8(from_upper, last), from_upper);
    bytes = _mm_add_epi8(bytes, _mm_and_si128(is_upper, case_bit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + quarter * 16), bytes);
    const __m128i from_lower = _mm_sub_epi8(bytes, lower_a);
    const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(from_lower, last), from_lower);
    const __m128i is_joiner = _mm_or_si128(_mm_cmpeq_epi8(bytes, apostrophe), _mm_cmpeq_epi8(bytes, hyphen));
    const int shift = quarter * 16;
    classes.letters |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_letter)) & 0xFFFF) << shift;
    classes.joiners |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_joiner)) & 0xFFFF) << shift;
  }
#else
  for (std::size_t i = 0; i < kWindow; ++i) {
    to[i] = kLower[static_cast<unsigned char>(from[i])];
    if (ClassOf(to[i]) == kLetter) classes.letters |= std::uint64_t{1} << i;
    if (ClassOf(to[i]) == kJoiner) classes.joiners |= std::uint64_t{1} << i;
  }
#endif
  return classes;
}

// Lower-cases the text's window number `window` into `lowered`, its classes past the text's end
// cleared. Unless the text may be read a window past its end, the bytes of a last, partial
// window are read through a copy, so nothing past the text is read.
template <bool kMayReadBeyond>
WindowClasses LowerTextWindow(std::string_view text, std::size_t window, char* lowered) {
  const std::size_t at = window * kWindow;
  if (text.size() - at >= kWindow) return LowerWindow(text.data() + at, lowered + at);
  WindowClasses classes{0, 0};
  if constexpr (kMayReadBeyond) {
    classes = LowerWindow(text.data() + at, lowered + at);
  } else {
    char tail[kWindow] = {};
    std::memcpy(tail, text.data() + at, text.size() - at);
    classes = LowerWindow(tail, lowered + at);
  }
  const std::uint64_t inside = (std::uint64_t{1} << (text.size() - at)) - 1;
  classes.letters &= inside;
  classes.joiners &= inside;
  return classes;
}

}  // namespace

// Calls `on_word(start, end)` for each word of the text, in order, the text lower-cased into
// `lowered_` on the way. The text is a line, or whole lines with their line ends, which
// separate words as any other byte that is not a letter or joiner does. One pass over 64-byte
// windows, each looked at through bit masks: the bytes of words are the letters, and each
// joiner with a letter directly before and after it (so the window after is classed before
// this one is settled); words start and end where a word bit differs from the one before it,
// by turns. A word that runs to the end of the text ends at the zero bit past it, in the
// window after the last.
template <WordScanner::Reach kReach, typename OnWord>
[[gnu::always_inline]] inline void WordScanner::ForEachWord(std::string_view text, OnWord on_word) {
  const std::size_t windows = (text.size() + kWindow - 1) / kWindow;
  // Past the windows, room for a word's bytes to be copied as one whole load. The buffer only
  // grows: a short line between two stretches of lines must not make the next one fill it anew.
  const std::size_t room = windows * kWindow + TextLineFile::kWritePadding;
  if (lowered_.size() < room) lowered_.resize(room);
  char* const lowered = lowered_.data();
  std::uint64_t letter_before = 0;  // bit 63 of the window before, as bit 0
  std::uint64_t word_before = 0;
  std::uint32_t start = 0;
  bool in_word = false;
  constexpr bool kBeyond = kReach == Reach::kWindowBeyond;
  WindowClasses here = windows > 0 ? LowerTextWindow<kBeyond>(text, 0, lowered) : WindowClasses{0, 0};
  for (std::size_t window = 0; window <= windows; ++window) {
    const WindowClasses next =
        window + 1 < windows ? LowerTextWindow<kBeyond>(text, window + 1, lowered) : WindowClasses{0, 0};
    const std::uint64_t before = (here.letters << 1) | letter_before;
    const std::uint64_t after = (here.letters >> 1) | (next.letters << 63);
    const std::uint64_t words = here.letters | (here.joiners & before & after);
    std::uint64_t changes = words ^ ((words << 1) | word_before);
    const auto base = static_cast<std::uint32_t>(window * kWindow);
    for (; changes != 0; changes &= changes - 1) {
      const std::uint32_t at = base + static_cast<std::uint32_t>(__builtin_ctzll(changes));
      if (in_word) on_word(start, at);
      start = at;
      in_word = !in_word;
    }
    letter_before = here.letters >> 63;
    word_before = words >> 63;
    here = next;
  }
}

void WordScanner::ScanLine(std::string_view line) {
  // The pending word and its lower-cased copy are at most as long as the line: when even two
  // texts of the line's length fit beside what the store holds, no word of this line can
  // overfill the store, and its charges need not be taken one word at a time.
  if (!store_.CanHold(2, line.size())) {
    ForEachWord<Reach::kTextOnly>(line, [this, line](std::uint32_t start, std::uint32_t end) {
      WriteWordCharged(std::string_view(lowered_.data() + start, end - start), line);
    });
    return;
  }
  WriteWords<Reach::kTextOnly>(line);
}

template <WordScanner::Reach kReach>
void WordScanner::WriteWords(std::string_view text) {
  TextLineFile::PaddedLineWriter out(unsorted_word_file_);
  std::int64_t words = 0;
  ForEachWord<kReach>(text, [&](std::uint32_t start, std::uint32_t end) {
    out.Write(std::string_view(lowered_.data() + start, end - start));
    ++words;
  });
  out.Finish();
  number_of_words_ += words;
}

void WordScanner::ScanFile(TextLineFile& text) {
  text_ = &text;
  // Most lines lie whole in the block just read and are scanned together, straight from the
  // block, as one stretch; the rest one by one. A line in a stretch, its pending word and the
  // word's lower-cased copy, three texts at most of the line's length, must fit beside what
  // the store holds, so that no word of the stretch needs its own charge; a longer line is
  // read and scanned on its own.
  constexpr std::size_t kTextsPerLine = 3;
  while (!text.AtEnd()) {
    ScanLine(text.ReadLine());
    const std::string_view lines = text.TakeWholeLines(kTextsPerLine);
    if (!lines.empty()) WriteWords<Reach::kWindowBeyond>(lines);
  }
}

// The word is already lower-cased; the copy is charged as the store counts it.
void WordScanner::WriteWordCharged(std::string_view word, std::string_view line) {
  if (!store_.CanHold(2, word.size())) {
    FailWordTooLong(store_, text_, word.size(), line.size());
  }
  pending_word_charge_.Hold(word.size(), Operation::kHoldWord);
  lowered_copy_charge_.Hold(word.size(), Operation::kHoldWord);
  ++number_of_words_;
  unsorted_word_file_.WriteLine(word);
  lowered_copy_charge_.Release();
  pending_word_charge_.Release();
}

}  // namespace talverin
