// Finds the words of a text, lower-cased: a word is a longest stretch of the letters A-Z and
// a-z in which single apostrophes or hyphens may stand, each between two letters; every other
// byte separates words, line ends too. The text is taken in 64-byte windows, lower-cased and
// classed through bit masks, so a word costs a few bit operations. Words are handed to a
// callback or written, each followed by CR LF, to a line writer: one with the interface of
// TextLineFile::PaddedLineWriter (HasRoom, Next, EndLine, Write).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "talverin/files/text_line_file.h"

namespace talverin {

class WordFinder {
 public:
  static constexpr std::size_t kWindow = 64;
  // A short word is copied as one 16-byte load and store.
  static constexpr std::size_t kShortWord = TextLineFile::kWritePadding;
  static_assert(TextLineFile::kReadPadding >= kWindow);
  static_assert(kShortWord == 16);
  // Lines are scanned a stretch of up to this many bytes at a time, so that a stretch's bytes,
  // lower-cased and classed, are still in the nearest cache when its words are taken.
  static constexpr std::size_t kStretch = 16 * 1024;

  // How far past a text's end its bytes may be read: not at all, or a 64-byte window.
  enum class Reach { kTextOnly, kWindowBeyond };

  template <Reach kReach, typename OnWindow, typename OnWord>
  void ForEachWord(std::string_view text, OnWindow on_window, OnWord on_word);
  // Writes the words of the text to `out`, each as a line; the number written.
  template <Reach kReach, typename Writer>
  std::int64_t WriteWords(Writer& out, std::string_view text);

 private:
  template <Reach kReach>
  void LowerAndClassify(std::string_view text);

  // The text being scanned, lower-cased, and the masks of its windows; reused for every text,
  // so finding allocates only when a text is longer than any before it.
  std::string lowered_;
  std::vector<std::uint64_t> classes_;
};

// Copies the 16 bytes at `from`, a short word and what follows it, to `to`.
inline void CopyShortWord(const char* from, char* to) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
#else
  std::memcpy(to, from, WordFinder::kShortWord);
#endif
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
template <WordFinder::Reach kReach, typename OnWindow, typename OnWord>
[[gnu::always_inline]] inline void WordFinder::ForEachWord(std::string_view text, OnWindow on_window, OnWord on_word) {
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

// A word of up to 16 bytes is copied as one 16-byte load and store while the writer has room
// for the most a window can give; any other word goes through the writer's checks.
// Inline in its caller, so that the writer's fill stays in a register there.
template <WordFinder::Reach kReach, typename Writer>
[[gnu::always_inline]] inline std::int64_t WordFinder::WriteWords(Writer& out, std::string_view text) {
  // The bytes of the window and of a word carried into it, a line end for each of the 33
  // words that may end in it, and the store past the last.
  constexpr std::size_t kMostOfAWindow = kWindow + kShortWord + 33 * 2 + kShortWord;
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
  return words;
}

}  // namespace talverin
