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

constexpr std::size_t kWindow = 64;
static_assert(TextLineFile::kReadPadding >= kWindow);
// A short word is copied as one 16-byte load and store.
constexpr std::size_t kShortWord = TextLineFile::kWritePadding;
static_assert(kShortWord == 16);

// Copies the 16 bytes at `from`, a short word and what follows it, to `to`.
void CopyShortWord(const char* from, char* to) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
  std::memcpy(to, from, kShortWord);
#endif
}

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
template <WordScanner::Reach kReach>
void WordScanner::LowerAndClassify(std::string_view text) {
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

// Calls `on_word(start, end)` for each word of the text, in order, with its place in the text,
// whose bytes are then in `lowered_`, lower-cased. The text is a line, or whole lines with
// their line ends, which separate words as any other byte that is not a letter or joiner
// does. The text is taken in 64-byte windows, all of them lower-cased and classed first, each
// then looked at through bit masks: the bytes of words are the letters, and each joiner with a
// letter directly before and after it. A word starts at a word bit with none before it and
// ends at the first bit after it that is not a word bit; starts and ends come by turns, so
// the n-th start of a window pairs with its n-th end, after the end of a word carried in from
// the window before.
template <WordScanner::Reach kReach, typename OnWindow, typename OnWord>
[[gnu::always_inline]] inline void WordScanner::ForEachWord(std::string_view text, OnWindow on_window, OnWord on_word) {
  LowerAndClassify<kReach>(text);
  const std::size_t windows = (text.size() + kWindow - 1) / kWindow;
  const std::uint64_t* const classes = classes_.data();
  const char* const lowered = lowered_.data();
  std::uint64_t letter_before = 0;  // bit 63 of the window before, as bit 0
  std::uint64_t word_before = 0;    // likewise; set while a word runs on from it
  const char* start = lowered;      // of the word that runs on
  for (std::size_t window = 0; window < windows; ++window) {
    on_window();
    const std::uint64_t letters = classes[2 * window];
    const std::uint64_t before = (letters << 1) | letter_before;
    const std::uint64_t after = (letters >> 1) | (classes[2 * window + 2] << 63);
    const std::uint64_t words = letters | (classes[2 * window + 1] & before & after);
    const std::uint64_t shifted = (words << 1) | word_before;
    std::uint64_t starts = words & ~shifted;
    std::uint64_t ends = shifted & ~words;
    const char* const base = lowered + window * kWindow;
    if (word_before != 0 && ends != 0) {
      const char* const end = base + __builtin_ctzll(ends);
      on_word(start, static_cast<std::size_t>(end - start));
      ends &= ends - 1;
    }
    for (; ends != 0; ends &= ends - 1) {
      const unsigned at = static_cast<unsigned>(__builtin_ctzll(starts));
      on_word(base + at, static_cast<std::size_t>(static_cast<unsigned>(__builtin_ctzll(ends)) - at));
      starts &= starts - 1;
    }
    if (starts != 0) start = base + __builtin_ctzll(starts);
    letter_before = letters >> 63;
    word_before = words >> 63;
  }
  // Only a word that fills the last window to its end is still open: it ends with the text.
  if (word_before != 0) on_word(start, static_cast<std::size_t>(lowered + text.size() - start));
}

void WordScanner::ScanLine(std::string_view line) {
  // The pending word and its lower-cased copy are at most as long as the line: when even two
  // texts of the line's length fit beside what the store holds, no word of this line can
  // overfill the store, and its charges need not be taken one word at a time.
  if (!store_.CanHold(2, line.size())) {
    ForEachWord<Reach::kTextOnly>(
        line, [] {}, [&](const char* word, std::size_t length) { WriteWordCharged(std::string_view(word, length), line); });
    return;
  }
  WriteWords<Reach::kTextOnly>(line);
}

// A word of up to 16 bytes is copied as one 16-byte load and store while the block has room
// for the most a window can give; any other word goes through the writer's checks.
template <WordScanner::Reach kReach>
void WordScanner::WriteWords(std::string_view text) {
  // The bytes of the window and of a word carried into it, a line end for each of the 33
  // words that may end in it, and the store past the last.
  constexpr std::size_t kMostOfAWindow = kWindow + kShortWord + 33 * 2 + kShortWord;
  TextLineFile::PaddedLineWriter out(unsorted_word_file_);
  std::int64_t words = 0;
  bool roomy = false;
  ForEachWord<kReach>(
      text, [&]() __attribute__((always_inline)) { roomy = out.HasRoom(kMostOfAWindow); },
      [&](const char* word, std::size_t length) __attribute__((always_inline)) {
        ++words;
        if (roomy && length <= kShortWord) {
          CopyShortWord(word, out.Next());
          out.EndLine(length);
          return;
        }
        out.Write(std::string_view(word, length));
        roomy = out.HasRoom(kMostOfAWindow);
      });
  out.Finish();
  number_of_words_ += words;
}

void WordScanner::ScanFile(TextLineFile& text) {
  text_ = &text;
  // Most lines are plain, lie whole in the block just read and are scanned together, straight
  // from the block, a stretch of them at a time; the rest one by one. A line in a stretch, its
  // pending word and the word's lower-cased copy, three texts at most of the line's length,
  // must fit beside what the store holds, so that no word of the stretch needs its own
  // charge; a longer line is read and scanned on its own.
  constexpr std::size_t kTextsPerLine = 3;
  // A stretch is a few kilobytes, so that its bytes, lower-cased and classed, are still in
  // the nearest cache when its words are taken.
  constexpr std::size_t kStretch = 16 * 1024;
  while (!text.AtEnd()) {
    ScanLine(text.ReadLine());
    for (;;) {
      const std::string_view lines = text.TakePlainStretch(kTextsPerLine, kStretch);
      if (lines.empty()) break;
      WriteWords<Reach::kWindowBeyond>(lines);
    }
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
