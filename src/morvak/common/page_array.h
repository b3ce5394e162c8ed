// An array of plain values, all bytes zero to begin with. A large one has pages of its own
// from the system (base/platform/zeroed_pages.h): its memory is back with the system once the
// array goes. A small one comes from the heap: small arrays are
// many (every table starts small, and a small budget spills and starts over again and
// again), and a mapping of their own would cost each a few system calls. For the line
// table's index and line array and the sorted lines, which are filled at random and given
// up while the sort goes on. Arrays filled one by one are joined into one (Joined) by moving
// their pages, not by copying them to fresh ones.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/platform/zeroed_pages.h"

namespace morvak {

// An array read at random before it is written wants its pages made at once.
enum class PageUse { kWrittenFirst, kReadFirst };

template <typename T>
class PageArray {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PageArray() = default;
  PageArray(std::size_t size, PageUse use) : values_(Allocate(size, use)), size_(size) {}
  ~PageArray() { Release(); }
  PageArray(PageArray&& other) noexcept
      : values_(std::exchange(other.values_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  PageArray& operator=(PageArray&& other) noexcept {
    if (this != &other) {
      Release();
      values_ = std::exchange(other.values_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  // One array of the first `values[i]` values of each of `arrays` and no more, which are left
  // empty: the values of one array after those of the one before, but for each array's last
  // few (those past its last page that holds values only) and those of small arrays, which
  // all come last. Large arrays give their pages to the joined one, so only those few values
  // are copied, and the join takes hardly more memory than the arrays did.
  static PageArray Joined(std::span<PageArray> arrays, std::span<const std::size_t> values) {
    const std::size_t total = std::accumulate(values.begin(), values.end(), std::size_t{0});
    return Mapped(total) ? MovedTogether(arrays, values, total) : CopiedTogether(arrays, values, total);
  }

  T* get() const { return values_; }
  T& operator[](std::size_t i) const { return values_[i]; }
  std::size_t size() const { return size_; }
  bool empty() const { return values_ == nullptr; }

 private:
  // Arrays of this many bytes and more are mapped: beside them, a mapping's system calls cost
  // little, and arrays of the heap a thread gave up may stay with the process.
  static constexpr std::size_t kMappedBytes = std::size_t{64} << 10;

  static bool Mapped(std::size_t size) { return size * sizeof(T) >= kMappedBytes; }
  static T* Allocate(std::size_t size, PageUse use) {
    if (size == 0) return nullptr;
    if (!Mapped(size)) return new T[size]();
    return static_cast<T*>(platform::MapZeroedPages(size * sizeof(T), use == PageUse::kReadFirst));
  }
  static PageArray CopiedTogether(std::span<PageArray> arrays, std::span<const std::size_t> values, std::size_t total) {
    PageArray joined(total, PageUse::kWrittenFirst);
    T* at = joined.values_;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
      at = std::copy(arrays[i].values_, arrays[i].values_ + values[i], at);
      arrays[i] = PageArray();
    }
    return joined;
  }
  static PageArray MovedTogether(std::span<PageArray> arrays, std::span<const std::size_t> values, std::size_t total) {
    // Pages are moved in runs that begin on a value's first byte.
    const std::size_t run = std::lcm(platform::PageBytes(), sizeof(T)) / sizeof(T);
    std::vector<platform::KeptPages> blocks;
    std::vector<T> rest;
    for (std::size_t i = 0; i < arrays.size(); ++i) {
      if (arrays[i].empty()) continue;
      // An array from the heap has no pages of its own to give: its few values are copied.
      const std::size_t kept = Mapped(arrays[i].size_) ? values[i] / run * run : 0;
      if (kept == 0) {
        rest.insert(rest.end(), arrays[i].values_, arrays[i].values_ + values[i]);
        arrays[i] = PageArray();
        continue;
      }
      rest.insert(rest.end(), arrays[i].values_ + kept, arrays[i].values_ + values[i]);
      blocks.push_back({arrays[i].values_, arrays[i].size_ * sizeof(T), kept * sizeof(T)});
      // The pages are the joined array's now, or given back.
      arrays[i].values_ = nullptr;
      arrays[i].size_ = 0;
    }
    PageArray joined;
    joined.values_ = static_cast<T*>(platform::JoinPages(blocks, total * sizeof(T)));
    joined.size_ = total;
    std::copy(rest.begin(), rest.end(), joined.values_ + (total - rest.size()));
    return joined;
  }
  void Release() {
    if (values_ != nullptr && Mapped(size_)) platform::UnmapPages(values_, size_ * sizeof(T));
    if (values_ != nullptr && !Mapped(size_)) delete[] values_;
    values_ = nullptr;
    size_ = 0;
  }

  T* values_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace morvak
