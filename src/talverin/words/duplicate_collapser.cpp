#include "talverin/words/duplicate_collapser.h"

#include <string_view>

#include "base/lines/byte_compare.h"
#include "talverin/words/parallel_collapse.h"

namespace talverin {
namespace {

using lines::SameText;

// Whether a line read holds a CR or LF. A CR stays in a line only right after an LF that
// stays in it, so looking for LF is enough; memchr looks at many bytes at a time.
bool HoldsLineEnd(std::string_view line) { return line.find('\n') != std::string_view::npos; }

}  // namespace

void CollapseDuplicates(TextStore& store, TextLineFile& sorted_word_file, TextLineFile& word_list,
                        const ScanThreads& threads) {
  // The previous and the current line.
  constexpr std::size_t kTextsHeld = 2;
  // A large file's leading plain lines are collapsed on several threads first; the stretch of
  // equal lines that the first line left here begins, if any, is written from here.
  const std::uint64_t collapsed_to =
      CollapsePlainPartsOnThreads(sorted_word_file, word_list, store.LongestHeld(kTextsHeld), threads);
  if (collapsed_to != 0) sorted_word_file.ContinueAt(collapsed_to);
  Text previous(store);
  // Set by the first copy of `previous` met in a stretch when the copies after it may be
  // skipped in bulk: a text without CR or LF is, with CR LF after it, the same line wherever
  // it stands. Most words of a large text come in long stretches of copies; most words of a
  // word list of distinct words come once, and cost no stop.
  bool skip_copies = false;
  // A line read stays valid only until the next call on the file, so it is compared and, when
  // it starts a new stretch, taken into `previous` at once. False, to stop the reading, at a
  // copy that lets the copies after it be skipped.
  const auto take = [&](std::string_view current) {
    if (SameText(previous.view(), current)) {
      skip_copies = !HoldsLineEnd(current);
      return !skip_copies;
    }
    word_list.WriteLine(previous.view());
    previous.Assign(current, sorted_word_file.lines_operation());
    return true;
  };
  // Plain lines with CR LF ends come first. A line that differs from the one after it is
  // written as it stands in the block, with its CR LF, so neighbouring such lines are written
  // in one go; the last line waits, in `previous`, for the line after it. True when they
  // stopped at a copy of the line before it, `previous` then, whose copies after it may be
  // skipped.
  const auto take_plain_lines = [&] {
    std::string_view before = previous.view();
    bool before_in_block = false;
    const char* run = nullptr;  // the lines of the block known to be written, up to `before`
    bool at_copy = false;
    sorted_word_file.TakePlainLines<TextLineFile::PlainEnds::kCarriageReturnLineFeed>(kTextsHeld, [&](std::string_view line) {
      if (SameText(before, line)) {
        at_copy = true;  // `before` goes on waiting: its stretch goes on
        return false;
      }
      if (before_in_block) {
        if (run == nullptr) run = before.data();
      } else {
        word_list.WriteLine(before);
      }
      before = line;
      before_in_block = true;
      return true;
    });
    if (run != nullptr) word_list.WriteLines(std::string_view(run, static_cast<std::size_t>(before.data() - run)));
    if (before_in_block) previous.Assign(before, sorted_word_file.lines_operation());
    return at_copy;
  };
  // Most lines lie whole in the block just read: they are taken, and copies skipped, until a
  // line needs the next block.
  const auto take_block = [&] {
    for (;;) {
      if (skip_copies) sorted_word_file.SkipLinesEqualTo(previous.view());
      skip_copies = take_plain_lines();
      if (skip_copies) continue;
      if (sorted_word_file.ReadWholeLines(take)) return;
    }
  };
  // The first read makes no end test, so an empty file ends the run here. Its line is the
  // previous line, one text; from then on the previous and the current line are held.
  sorted_word_file.ReadLineInto(previous);
  take_block();
  while (!sorted_word_file.AtEnd()) {
    take(sorted_word_file.ReadLine());
    take_block();
  }
  // The last stretch of equal lines ends with the file.
  word_list.WriteLine(previous.view());
}

}  // namespace talverin
