#include "words/duplicate_collapser.h"

#include <string_view>

#include "textio/byte_compare.h"
#include "textio/text_store.h"

namespace talverin {
namespace {

// Equal texts; most lines are a word of a few bytes.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

bool HoldsLineEnd(std::string_view text) {
  for (const char c : text) {
    if (c == '\r' || c == '\n') return true;
  }
  return false;
}

}  // namespace

void DuplicateCollapser(TextLineFile& sorted_word_file, TextLineFile& word_list) {
  Text previous;
  // Whether the copies of `previous` that follow it may be skipped in bulk: a text without CR
  // or LF is, with CR LF after it, the same line wherever it stands.
  bool skip_copies = false;
  const auto start_stretch = [&](std::string_view line) {
    previous.Assign(line);
    skip_copies = !HoldsLineEnd(line);
  };
  // A line read stays valid only until the next call on the file, so it is compared and, when
  // it starts a new stretch, taken into `previous` at once. False then, so that the copies of
  // it that follow are skipped in bulk.
  const auto take = [&](std::string_view current) {
    if (SameText(previous.view(), current)) return true;
    word_list.WriteLine(previous.view());
    start_stretch(current);
    return false;
  };
  // Most lines lie whole in the block just read: the copies of the line before are skipped,
  // the rest taken one by one, until a line needs the next block.
  const auto take_block = [&] {
    do {
      if (skip_copies) sorted_word_file.SkipLinesEqualTo(previous.view());
    } while (!sorted_word_file.ReadWholeLines(take));
  };
  // The first read makes no end test, so an empty file ends the run here.
  start_stretch(sorted_word_file.ReadLine());
  take_block();
  while (!sorted_word_file.AtEnd()) {
    take(sorted_word_file.ReadLine());
    take_block();
  }
  // The last stretch of equal lines ends with the file.
  word_list.WriteLine(previous.view());
}

}  // namespace talverin
