// A batch of lines copied out of the line reader, with their keys, so that the line table
// can fetch the memory for all of them before counting any. The bytes are kept in one buffer
// that is reused from batch to batch: no allocation per line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/lines/line_reader.h"
#include "morvak/counting/line_hash.h"

namespace morvak {

class LineBatch {
 public:
  LineBatch();

  // Replaces the batch with the reader's next lines; false when none were left.
  bool Fill(lines::LineReader& reader);
  std::size_t size() const { return ends_.size(); }
  std::string_view line(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return {bytes_.data() + begin, ends_[i] - begin};
  }
  const LineKey& key(std::size_t i) const { return keys_[i]; }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
  std::vector<LineKey> keys_;
};

}  // namespace morvak
