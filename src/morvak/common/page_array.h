// An array of plain values, all bytes zero to begin with. A large one has pages of its own
// from the system (base/platform/zeroed_pages.h): its memory is back with the system once the
// array goes, and it sits in huge pages. A small one comes from the heap: small arrays are
// many (every table starts small, and a small budget spills and starts over again and
// again), and a mapping of their own would cost each a few system calls. For the line
// table's index and line array and the sorted lines, which are filled at random and given
// up while the sort goes on.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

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
