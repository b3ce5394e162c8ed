#include "words/duplicate_collapser.h"

#include <cstdint>
#include <cstring>

#include "textio/text_store.h"

namespace talverin {
namespace {

// Whether two texts of `n` bytes, sizeof(Word) <= n <= 2 * sizeof(Word), are equal: their first
// and last Word-sized pieces, which overlap or meet, cover them.
template <typename Word>
bool SameByTwoLoads(const char* a, const char* b, std::size_t n) {
  Word a_head, a_tail, b_head, b_tail;
  std::memcpy(&a_head, a, sizeof(Word));
  std::memcpy(&b_head, b, sizeof(Word));
  std::memcpy(&a_tail, a + n - sizeof(Word), sizeof(Word));
  std::memcpy(&b_tail, b + n - sizeof(Word), sizeof(Word));
  return ((a_head ^ b_head) | (a_tail ^ b_tail)) == 0;
}

// Equal texts; most lines are a word of a few bytes, compared here in at most two loads of
// each side without a call into the library.
bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8 && n <= 16) return SameByTwoLoads<std::uint64_t>(a.data(), b.data(), n);
  if (n >= 4 && n < 8) return SameByTwoLoads<std::uint32_t>(a.data(), b.data(), n);
  if (n < 4) return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
  return std::memcmp(a.data(), b.data(), n) == 0;
}

}  // namespace

void DuplicateCollapser(TextLineFile& sorted_word_file, TextLineFile& word_list) {
  Text previous;
  // A line read stays valid only until the next call on the file, so it is compared and, when
  // it starts a new stretch, taken into `previous` at once.
  const auto take = [&](std::string_view current) {
    if (!SameText(previous.view(), current)) {
      word_list.WriteLine(previous.view());
      previous.Assign(current);
    }
  };
  // The first read makes no end test, so an empty file ends the run here.
  previous.Assign(sorted_word_file.ReadLine());
  // Most lines lie whole in the block just read and are taken in one go; the rest one by one.
  sorted_word_file.ReadWholeLines(take);
  while (!sorted_word_file.AtEnd()) {
    take(sorted_word_file.ReadLine());
    sorted_word_file.ReadWholeLines(take);
  }
  // The last stretch of equal lines ends with the file.
  word_list.WriteLine(previous.view());
}

}  // namespace talverin
