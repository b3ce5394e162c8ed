#include "talverin/words/parallel_collapse.h"

#include <memory>
#include <optional>
#include <string_view>

#include "base/lines/byte_compare.h"
#include "base/lines/line_ends.h"
#include "base/lines/line_reader.h"
#include "talverin/words/word_buffer.h"

namespace talverin {
namespace {

using lines::SameText;

// What a thread keeps from part to part: a reader of its own for the part's bytes and the
// line after them.
class PartCollapser {
 public:
  PartCollapser(const TextLineFile& sorted, std::size_t most, std::size_t longest_line)
      : source_(sorted), reader_(source_, most + ReadPast(longest_line)), longest_line_(longest_line) {}

  bool Collapse(Part& part) {
    const auto length = static_cast<std::size_t>(part.end - part.begin);
    // The next part's first line, its line end and the byte after them lie in the file: the
    // next part is longer than a line.
    source_.Aim(part.begin, length + ReadPast(longest_line_));
    reader_.Restart();
    if (reader_.AtEnd() || !source_.complete()) return false;
    const char* first = nullptr;  // the part's first byte
    const char* run = nullptr;    // the first byte of the lines to be written not yet copied
    std::string_view before;      // the line before the one taken
    std::string_view next;        // the next part's first line, once met
    bool off_line = false;
    bool at_copy = false;
    const auto copy_up_to = [&](const char* end) {
      part.bytes.AppendLines(std::string_view(run, static_cast<std::size_t>(end - run)));
    };
    while (next.data() == nullptr) {
      const std::string_view stretch = reader_.TakePlainLines<lines::LineReader::PlainEnds::kCarriageReturnLineFeed>(
          longest_line_, [&](std::string_view line) {
            if (first == nullptr) first = run = line.data();
            if (line.data() >= first + length) {
              off_line = line.data() != first + length;
              next = line;
              return false;
            }
            // `before` is the last of its stretch when this line differs from it; a copy of it
            // stops the lines, so the copies after it are skipped in bulk.
            at_copy = before.data() != nullptr && SameText(before, line);
            if (at_copy) copy_up_to(before.data());
            before = line;
            return !at_copy;
          });
      if (stretch.empty() || off_line) return false;
      if (!at_copy) continue;
      // The last copy waits, as `before`, for the line after it; a stretch of copies that runs
      // on into the next part is left to it whole.
      const std::size_t copies = reader_.SkipLinesEqualTo(before, [] {});
      const std::size_t last =
          static_cast<std::size_t>(before.data() - first) + copies * (before.size() + lines::kLineEnd.size());
      if (last >= length) return true;
      before = std::string_view(first + last, before.size());
      run = before.data();
    }
    if (before.data() == nullptr) return false;
    copy_up_to(SameText(before, next) ? before.data() : before.data() + before.size() + lines::kLineEnd.size());
    return true;
  }

 private:
  // The bytes read past a part: the longest line the next part may begin with, its line end,
  // and one more byte.
  static std::size_t ReadPast(std::size_t longest_line) { return longest_line + lines::kLineEnd.size() + 1; }

  PartSource source_;
  lines::LineReader reader_;
  const std::size_t longest_line_;
};

}  // namespace

std::uint64_t CollapsePlainPartsOnThreads(TextLineFile& sorted, TextLineFile& word_list, std::size_t longest_line,
                                          const ScanThreads& threads) {
  const std::optional<PartPlan> plan = PlanParts(sorted, threads);
  // The next part must be longer than the bytes read past a part.
  if (!plan || plan->part_size <= 2 * (longest_line + kCutWindow)) return 0;
  const std::size_t most = plan->part_size + kCutWindow + 2;
  const MakePartWork make_work = [&sorted, most, longest_line]() -> PartWork {
    auto collapser = std::make_shared<PartCollapser>(sorted, most, longest_line);
    return [collapser](Part& part) { return collapser->Collapse(part); };
  };
  return TakePartsInOrder(sorted, *plan, most, make_work,
                          [&](const Part& part) { word_list.WriteLines(part.bytes.lines()); });
}

}  // namespace talverin
