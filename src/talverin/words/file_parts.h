// Working on the parts of a large file on several threads, the results taken in order on the
// calling thread. The file is cut into parts at line starts that the bytes around a part's
// nominal bound settle (LineStartAfter); part k runs from the line start after k times the
// part size (the file's start for part 0) to the one after k + 1 times it. Threads do the
// parts by turns and keep two results each, so a thread works on a part while its last one
// waits to be taken. The file's last part is never among them: it is the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "base/lines/line_reader.h"
#include "talverin/files/text_line_file.h"
#include "talverin/words/word_buffer.h"

namespace talverin {

// How a large file is worked on threads.
struct ScanThreads {
  std::size_t part_size = 256 * 1024;     // the bytes of a part, give or take a line
  std::uint64_t smallest_file = 4 << 20;  // smaller files are worked on the calling thread
  unsigned most_threads = 4;              // beside the calling thread, at most this many
};

// How far past a part's nominal bound its first line is looked for.
inline constexpr std::size_t kCutWindow = 4096;

// The start of the first line at or after `bound` that the bytes around it settle: right after
// a CR that surely ends a line, as one does whose byte before is neither an LF (after which a
// CR stays in its line) nor a NUL (which reading drops), and after the LF that follows it.
// Nothing when there is none within kCutWindow bytes or those bytes cannot be read.
std::optional<std::uint64_t> LineStartAfter(const TextLineFile& file, std::uint64_t bound);

// Hands a line reader one stretch of the file, read in one piece, and then its end.
class PartSource final : public lines::BlockSource {
 public:
  explicit PartSource(const TextLineFile& file) : file_(file) {}
  void Aim(std::uint64_t offset, std::size_t count);
  std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
  bool complete() const { return complete_; }

 private:
  const TextLineFile& file_;
  std::uint64_t offset_ = 0;
  std::size_t count_ = 0;
  bool read_ = false;
  bool complete_ = false;
};

// What a thread made of one part: whether the part held only lines it could take, where the
// part ends, how many things it counted, and the bytes to write.
struct Part {
  explicit Part(std::size_t capacity) : bytes(capacity) {}
  bool done = false;  // for the threads' hand-over
  std::uint64_t index = 0;
  bool plain = false;
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
  std::int64_t count = 0;
  WordBuffer bytes;
};

// Fills `part`, the part of `index`, whose bounds are set; returns whether it held only lines
// it could take. Made once on each thread (MakePartWork), so it may keep what it needs there.
using PartWork = std::function<bool(Part& part)>;
using MakePartWork = std::function<PartWork()>;

// The parts of a file worth working on threads, and how.
struct PartPlan {
  std::uint64_t parts = 0;
  std::size_t part_size = 0;
  unsigned threads = 0;
};

// A plan for `file` when it is a regular file of at least `threads.smallest_file` bytes and
// more than one processor is allowed; nothing otherwise.
std::optional<PartPlan> PlanParts(const TextLineFile& file, const ScanThreads& threads);

// Works the planned parts on threads, each with `capacity` bytes of results, and hands each to
// `take` in order up to the first that is not plain; returns the offset where that part
// begins, or the last part, the caller's, begins; 0 when no part was taken. When no thread or
// no memory for the parts can be had, nothing is worked and 0 is returned.
std::uint64_t TakePartsInOrder(const TextLineFile& file, const PartPlan& plan, std::size_t capacity,
                               const MakePartWork& make_work, const std::function<void(const Part&)>& take);

}  // namespace talverin
