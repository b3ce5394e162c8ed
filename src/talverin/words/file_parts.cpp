#include "talverin/words/file_parts.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "base/lines/line_ends.h"
#include "base/platform/allowed_processors.h"
#include "base/platform/quiet_thread.h"

namespace talverin {

std::optional<std::uint64_t> LineStartAfter(const TextLineFile& file, std::uint64_t bound) {
  char window[kCutWindow + 2];
  if (!file.ReadAt(window, sizeof window, bound - 1)) return {};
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

void PartSource::Aim(std::uint64_t offset, std::size_t count) {
  offset_ = offset;
  count_ = count;
  read_ = false;
  complete_ = false;
}

std::size_t PartSource::ReadBlock(char* buffer, std::size_t capacity) {
  if (read_ || count_ > capacity) return 0;
  read_ = true;
  complete_ = file_.ReadAt(buffer, count_, offset_);
  return complete_ ? count_ : 0;
}

std::optional<PartPlan> PlanParts(const TextLineFile& file, const ScanThreads& threads) {
  const std::optional<std::uint64_t> size = file.RegularSize();
  if (!size || *size < threads.smallest_file || threads.part_size <= kCutWindow + 2) return {};
  const unsigned processors = platform::AllowedProcessors();
  // The last part, from the last whole part's bound on, is the caller's.
  const std::uint64_t parts = *size / threads.part_size - 1;
  if (processors < 2 || parts < 2) return {};
  const auto count = static_cast<unsigned>(std::min<std::uint64_t>({processors, threads.most_threads, parts}));
  return PartPlan{parts, threads.part_size, count};
}

namespace {

// The threads and the parts they have worked. Thread t works parts t, t + n, t + 2n, ... of
// the n threads' parts, into two places of its own by turns.
class PartThreads {
 public:
  PartThreads(const TextLineFile& file, const PartPlan& plan, std::size_t capacity, const MakePartWork& make_work)
      : file_(file), plan_(plan), make_work_(make_work) {
    for (unsigned i = 0; i < 2 * plan.threads; ++i) places_.push_back(std::make_unique<Part>(capacity));
    try {
      for (unsigned t = 0; t < plan.threads; ++t) {
        threads_.push_back(platform::StartQuietThread([this, t] { Work(t); }));
      }
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~PartThreads() { Stop(); }
  PartThreads(const PartThreads&) = delete;
  PartThreads& operator=(const PartThreads&) = delete;

  // Part `index`, once worked; the caller has it until Free(index).
  const Part& WaitFor(std::uint64_t index) {
    Part& part = *places_[index % places_.size()];
    std::unique_lock<std::mutex> lock(mutex_);
    worked_.wait(lock, [&] { return part.done && part.index == index; });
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
  void Work(unsigned thread) {
    PartWork work;
    try {
      work = make_work_();
    } catch (const std::bad_alloc&) {  // no room for the work's own buffers: every part is the caller's
      work = [](Part&) { return false; };
    }
    for (std::uint64_t index = thread; index < plan_.parts; index += plan_.threads) {
      Part& part = *places_[index % places_.size()];
      {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return stopping_ || !part.done; });
        if (stopping_) return;
      }
      part.bytes.Clear();
      part.count = 0;
      const std::optional<std::uint64_t> begin = index == 0 ? 0 : LineStartAfter(file_, index * plan_.part_size);
      const std::optional<std::uint64_t> end = LineStartAfter(file_, (index + 1) * plan_.part_size);
      part.plain = false;
      if (begin && end) {
        part.begin = *begin;
        part.end = *end;
        try {
          part.plain = work(part);
        } catch (const std::bad_alloc&) {  // for the work's buffers: the caller works the part
        }
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        part.index = index;
        part.done = true;
      }
      worked_.notify_all();
    }
  }

  // Ends the threads, each after the part it is working.
  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    freed_.notify_all();
    threads_.clear();  // joins them
  }

  const TextLineFile& file_;
  const PartPlan plan_;
  const MakePartWork& make_work_;
  std::mutex mutex_;
  std::condition_variable worked_;
  std::condition_variable freed_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Part>> places_;
  std::vector<std::jthread> threads_;  // last, so they end before what they use
};

}  // namespace

std::uint64_t TakePartsInOrder(const TextLineFile& file, const PartPlan& plan, std::size_t capacity,
                               const MakePartWork& make_work, const std::function<void(const Part&)>& take) {
  std::optional<PartThreads> threads;
  try {
    threads.emplace(file, plan, capacity, make_work);
  } catch (const std::system_error&) {
    return 0;  // no thread to be had: the caller works the whole file
  } catch (const std::bad_alloc&) {
    return 0;  // nor the memory for the parts
  }
  std::uint64_t taken_to = 0;
  for (std::uint64_t index = 0; index < plan.parts; ++index) {
    const Part& part = threads->WaitFor(index);
    if (!part.plain) break;
    take(part);
    taken_to = part.end;
    threads->Free(index);
  }
  return taken_to;
}

}  // namespace talverin
