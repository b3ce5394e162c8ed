#include "morvak/counting/line_batch.h"

#include "morvak/counting/line_hash.h"

namespace morvak {
namespace {

// Enough lines in flight to hide memory latency, few enough to stay in the first-level cache.
constexpr std::size_t kBatchLines = 16;
constexpr std::size_t kBatchBytes = 4096;

}  // namespace

LineBatch::LineBatch() {
  bytes_.reserve(kBatchBytes);
  ends_.reserve(kBatchLines);
  keys_.reserve(kBatchLines);
}

bool LineBatch::Fill(lines::LineReader& reader) {
  bytes_.clear();
  ends_.clear();
  keys_.clear();
  std::string_view line;
  while (ends_.size() < kBatchLines && bytes_.size() < kBatchBytes && reader.ReadLine(line)) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
    keys_.push_back(KeyOf(line.data(), line.size()));
  }
  return !ends_.empty();
}

}  // namespace morvak
