#include "talverin/words/parallel_scan.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/lines/line_ends.h"
#include "base/lines/line_reader.h"
#include "base/platform/allowed_processors.h"
#include "base/platform/quiet_thread.h"
#include "talverin/words/word_buffer.h"
#include "talverin/words/word_finder.h"

namespace talverin {
namespace {

// A part is scanned a stretch of lines of up to this many bytes at a time, so that a
// stretch's bytes, lower-cased and classed, are still in the nearest cache when its words are
// taken.
constexpr std::size_t kStretch = 16 * 1024;
// How far past a part's nominal bound its first line is looked for.
constexpr std::size_t kCutWindow = 4096;

// The start of the first line at or after `bound` that the bytes around it settle: right after
// a CR that surely ends a line, as one does whose byte before is neither an LF (after which a
// CR stays in its line) nor a NUL (which reading drops), and after the LF that follows it.
// Nothing when there is none within kCutWindow bytes or those bytes cannot be read.
std::optional<std::uint64_t> LineStartAfter(const TextLineFile& text, std::uint64_t bound) {
  char window[kCutWindow + 2];
  if (!text.ReadAt(window, sizeof window, bound - 1)) return {};
  const char* const end = window + sizeof window - 1;  // a CR here would not show its next byte
  for (const char* cr = window + 1; cr < end; ++cr) {
    cr = static_cast<const char*>(std::memchr(cr, lines::kCarriageReturn, static_cast<std::size_t>(end - cr)));
    if (cr == nullptr) break;
    if (cr[-1] == lines::kLineFeed || cr[-1] == '\0') continue;
    const std::size_t after = static_cast<std::size_t>(cr - window) + (cr[1] == lines::kLineFeed ? 2 : 1);
    return bound - 1 + after;
  }
  return {};
}

// Hands the line reader one part of the file, read in one piece, and then its end.
class PartSource final : public lines::BlockSource {
 public:
  explicit PartSource(const TextLineFile& text) : text_(text) {}
  void Aim(std::uint64_t offset, std::size_t count) {
    offset_ = offset;
    count_ = count;
    read_ = false;
    complete_ = false;
  }
  std::size_t ReadBlock(char* buffer, std::size_t capacity) override {
    if (read_ || count_ > capacity) return 0;
    read_ = true;
    complete_ = text_.ReadAt(buffer, count_, offset_);
    return complete_ ? count_ : 0;
  }
  bool complete() const { return complete_; }

 private:
  const TextLineFile& text_;
  std::uint64_t offset_ = 0;
  std::size_t count_ = 0;
  bool read_ = false;
  bool complete_ = false;
};

// What a thread made of one part: whether it held only plain lines, where it ended, and its
// words, ready to be written.
struct Part {
  explicit Part(std::size_t capacity) : words(capacity) {}
  bool done = false;
  std::uint64_t index = 0;
  bool plain = false;
  std::uint64_t end = 0;
  std::int64_t count = 0;
  WordBuffer words;
};

// The threads and the parts they have scanned. Thread t scans parts t, t + n, t + 2n, ... of
// the n threads' parts, into two places of its own by turns, so it can scan a part while the
// one before waits to be written.
class PartScanners {
 public:
  PartScanners(const TextLineFile& text, std::size_t longest_line, std::size_t part_size, unsigned threads,
               std::uint64_t parts)
      : text_(text), longest_line_(longest_line), part_size_(part_size), parts_(parts) {
    const std::size_t most = part_size + kCutWindow + 2;
    for (unsigned i = 0; i < 2 * threads; ++i) places_.push_back(std::make_unique<Part>(WordBuffer::CapacityFor(most)));
    try {
      for (unsigned t = 0; t < threads; ++t) threads_.push_back(platform::StartQuietThread([this, t] { Scan(t); }));
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~PartScanners() { Stop(); }
  PartScanners(const PartScanners&) = delete;
  PartScanners& operator=(const PartScanners&) = delete;

  // Part `index`, once scanned; the caller has it until Free(index).
  Part& WaitFor(std::uint64_t index) {
    Part& part = *places_[index % places_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    scanned_.wait(lock, [&] { return part.done && part.index == index; });
    return part;
  }
  void Free(std::uint64_t index) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      places_[index % places_.size()]->done = false;
    }
    freed_.notify_all();
  }

 private:
  void Scan(unsigned thread) {
    const std::size_t most = part_size_ + kCutWindow + 2;
    PartSource source(text_);
    lines::LineReader reader(source, most + 1);
    WordFinder finder;
    const std::uint64_t step = places_.size() / 2;
    for (std::uint64_t index = thread; index < parts_; index += step) {
      Part& part = *places_[index % places_.size()];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return stopping_ || !part.done; });
        if (stopping_) return;
      }
      part.words.Clear();
      part.count = 0;
      try {
        part.plain = ScanPart(index, source, reader, finder, part);
      } catch (const std::bad_alloc&) {  // for the finder's buffers: the caller scans the part
        part.plain = false;
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        part.index = index;
        part.done = true;
      }
      scanned_.notify_all();
    }
  }

  // Ends the threads, each after the part it is scanning.
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    freed_.notify_all();
    threads_.clear();  // joins them
  }

  bool ScanPart(std::uint64_t index, PartSource& source, lines::LineReader& reader, WordFinder& finder, Part& part) {
    const std::optional<std::uint64_t> begin = index == 0 ? 0 : LineStartAfter(text_, index * part_size_);
    const std::optional<std::uint64_t> end = LineStartAfter(text_, (index + 1) * part_size_);
    if (!begin || !end) return false;
    const auto length = static_cast<std::size_t>(*end - *begin);
    // The byte after the part settles how its last line ends, as it would for the reader of
    // the whole file; no line of the part's reader begins in it.
    source.Aim(*begin, length + 1);
    reader.Restart();
    if (reader.AtEnd() || !source.complete()) return false;
    std::size_t taken = 0;
    while (taken < length) {
      std::size_t last_line_length = 0;
      std::string_view stretch = reader.TakePlainStretch(kStretch, last_line_length);
      // A plain line too long for a stretch, taken on its own.
      if (stretch.empty()) {
        stretch = reader.TakePlainLines<lines::LineReader::PlainEnds::kCarriageReturn>(
            longest_line_, [](std::string_view) { return false; });
      }
      if (stretch.empty()) return false;
      taken += stretch.size();
      part.count += finder.WriteWords<WordFinder::Reach::kWindowBeyond>(part.words, stretch);
    }
    part.end = *end;
    return taken == length;
  }

  const TextLineFile& text_;
  const std::size_t longest_line_;
  const std::size_t part_size_;
  const std::uint64_t parts_;
  std::mutex mutex_;
  std::condition_variable scanned_;
  std::condition_variable freed_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Part>> places_;
  std::vector<std::jthread> threads_;  // last, so they end before what they use
};

}  // namespace

std::uint64_t ScanPlainPartsOnThreads(TextLineFile& text, TextLineFile& unsorted, std::size_t longest_line,
                                      std::int64_t& number_of_words, const ScanThreads& threads) {
  const std::optional<std::uint64_t> size = text.RegularSize();
  if (!size || *size < threads.smallest_file || longest_line + 1 < kStretch) return 0;
  const unsigned processors = platform::AllowedProcessors();
  // The last part, from the last whole part's bound on, is the caller's.
  const std::uint64_t parts = *size / threads.part_size - 1;
  if (processors < 2 || parts < 2 || threads.part_size <= kCutWindow + 2) return 0;
  const auto count = static_cast<unsigned>(std::min<std::uint64_t>({processors, threads.most_threads, parts}));
  std::optional<PartScanners> scanners;
  try {
    scanners.emplace(text, longest_line, threads.part_size, count, parts);
  } catch (const std::system_error&) {
    return 0;  // no thread to be had: the calling thread scans the whole file
  } catch (const std::bad_alloc&) {
    return 0;  // nor the memory for the parts
  }
  std::uint64_t scanned_to = 0;
  for (std::uint64_t index = 0; index < parts; ++index) {
    const Part& part = scanners->WaitFor(index);
    if (!part.plain) break;
    unsorted.WriteLines(part.words.lines());
    number_of_words += part.count;
    scanned_to = part.end;
    scanners->Free(index);
  }
  return scanned_to;
}

}  // namespace talverin
