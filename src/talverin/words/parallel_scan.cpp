#include "talverin/words/parallel_scan.h"

#include <memory>
#include <optional>
#include <string_view>

#include "base/lines/line_reader.h"
#include "talverin/words/word_buffer.h"
#include "talverin/words/word_finder.h"

namespace talverin {
namespace {

constexpr std::size_t kStretch = WordFinder::kStretch;

// What a thread keeps from part to part: a reader of its own for the part's bytes, and a finder.
class PartScanner {
 public:
  PartScanner(const TextLineFile& text, std::size_t most, std::size_t longest_line)
      : source_(text), reader_(source_, most + 1), longest_line_(longest_line) {}

  bool Scan(Part& part) {
    const auto length = static_cast<std::size_t>(part.end - part.begin);
    // The byte after the part settles how its last line ends, as it would for the reader of
    // the whole file; no line of the part's reader begins in it.
    source_.Aim(part.begin, length + 1);
    reader_.Restart();
    if (reader_.AtEnd() || !source_.complete()) return false;
    std::size_t taken = 0;
    while (taken < length) {
      std::size_t last_line_length = 0;
      std::string_view stretch = reader_.TakePlainStretch(kStretch, last_line_length);
      // A plain line too long for a stretch, taken on its own.
      if (stretch.empty()) {
        stretch = reader_.TakePlainLines<lines::LineReader::PlainEnds::kCarriageReturn>(
            longest_line_, [](std::string_view) { return false; });
      }
      if (stretch.empty()) return false;
      taken += stretch.size();
      part.count += finder_.WriteWords<WordFinder::Reach::kWindowBeyond>(part.bytes, stretch);
    }
    return taken == length;
  }

 private:
  PartSource source_;
  lines::LineReader reader_;
  WordFinder finder_;
  const std::size_t longest_line_;
};

}  // namespace

std::uint64_t ScanPlainPartsOnThreads(TextLineFile& text, TextLineFile& unsorted, std::size_t longest_line,
                                      std::int64_t& number_of_words, const ScanThreads& threads) {
  const std::optional<PartPlan> plan = PlanParts(text, threads);
  if (!plan || longest_line + 1 < kStretch) return 0;
  const std::size_t most = plan->part_size + kCutWindow + 2;
  const MakePartWork make_work = [&text, most, longest_line]() -> PartWork {
    auto scanner = std::make_shared<PartScanner>(text, most, longest_line);
    return [scanner](Part& part) { return scanner->Scan(part); };
  };
  return TakePartsInOrder(text, *plan, WordBuffer::CapacityFor(most), make_work, [&](const Part& part) {
    unsorted.WriteLines(part.bytes.lines());
    number_of_words += part.count;
  });
}

}  // namespace talverin
