// The figures of the progress line: the bytes of all passes over the data done so far, and of
// all passes planned so far. A pass is the reading of the input (a copy of standard input
// before it, when one is made) or one merge of spills; a multi-pass merge plans each pass as it
// begins, so both figures only grow, and the line never goes backwards. A pass whose size is
// not known in advance (the reading of a pipe) counts as large as what it has done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace morvak {

class ProgressFigures {
 public:
  // A pass begins that will go through `bytes`, when that is known; `merging` for a merge.
  void StartPass(std::optional<std::uint64_t> bytes, bool merging);
  // The current pass has gone through `bytes` more.
  void Add(std::uint64_t bytes) { done_ += bytes; }

  std::uint64_t done() const { return done_; }
  std::uint64_t planned() const;
  // "morvak: 16.9 of 37.7 MB read and merged"; without "of" while a pass of unknown size runs.
  std::string Text() const;

 private:
  std::uint64_t done_ = 0;
  std::uint64_t planned_ = 0;  // the passes of known size, and the finished ones of unknown size
  // done_ when a pass of unknown size began; until a pass is started, one such is running.
  std::optional<std::uint64_t> unknown_pass_start_ = 0;
  bool merged_ = false;
};

}  // namespace morvak
