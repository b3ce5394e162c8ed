// One piece of the file being sorted, [begin, end), handed to a line reader block by block
// with positioned reads, so that several pieces are read at once. In the CR format a Ctrl-Z
// ends the data of the whole file: a piece hands out nothing past the first one it holds and tells that it
// held one, so the pieces after it can be dropped. In the LF format the blocks come with NUL
// escaped (low_byte_escape.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "base/lines/line_reader.h"
#include "morvak/common/low_byte_escape.h"
#include "morvak/common/progress.h"
#include "morvak/planning/input_file.h"

namespace morvak {

// Progress shared by the threads that read pieces at once.
class SharedProgress {
 public:
  explicit SharedProgress(Progress& progress) : progress_(progress) {}
  void Read(std::size_t bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    progress_.Read(bytes);
  }

 private:
  std::mutex mutex_;
  Progress& progress_;
};

class PieceSource final : public lines::BlockSource {
 public:
  PieceSource(const InputFile& file, std::uint64_t begin, std::uint64_t end, SharedProgress& progress)
      : file_(file), next_(begin), end_(end), progress_(progress) {}

  std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
  bool held_end_of_data() const { return held_end_of_data_; }

 private:
  const InputFile& file_;
  std::uint64_t next_;
  std::uint64_t end_;
  SharedProgress& progress_;
  bool held_end_of_data_ = false;
  EscapedBlocks escaped_;  // in the LF format, what ReadBlock gives is escaped
};

}  // namespace morvak
