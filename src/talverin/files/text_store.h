// Texts and the run-wide text store. A text holds at most 32,767 bytes; every text the run
// holds at one time shares one store of 65,520 bytes. The store is an account: a text is
// charged its length plus a fixed overhead when it is made or grows, never per byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/lines/byte_compare.h"
#include "base/text/shown_text.h"
#include "talverin/failures/failure.h"

namespace talverin {

class TextStore {
 public:
  static constexpr std::size_t kCapacity = 65520;     // 64 KB less 16
  static constexpr std::size_t kOverheadPerText = 4;  // the descriptor a stored text needs
  static constexpr std::size_t kMaxTextLength = 32767;

  // What a text of `length` bytes costs; an empty text costs nothing.
  static constexpr std::size_t CostOf(std::size_t length) {
    return length == 0 ? 0 : length + kOverheadPerText;
  }
  static std::size_t InUse() { return in_use_; }

 private:
  friend class StoreCharge;
  static inline std::size_t in_use_ = 0;
};

// One text's share of the store. Hold() sets it to the cost of a text of the given length;
// when the store cannot hold that, the run ends with "Out of string space" and the share
// stays as it was.
class StoreCharge {
 public:
  StoreCharge() = default;
  StoreCharge(const StoreCharge&) = delete;
  StoreCharge& operator=(const StoreCharge&) = delete;
  ~StoreCharge() { Release(); }

  void Hold(std::size_t length, Operation operation) {
    const std::size_t cost = TextStore::CostOf(length);
    if (cost > cost_ && TextStore::in_use_ - cost_ + cost > TextStore::kCapacity) {
      Fail(ErrorNumber::kOutOfStringSpace, operation, StoreFull(length, TextStore::in_use_ - cost_));
    }
    TextStore::in_use_ = TextStore::in_use_ - cost_ + cost;
    cost_ = cost;
  }
  void Release() {
    TextStore::in_use_ -= cost_;
    cost_ = 0;
  }

 private:
  [[gnu::cold, gnu::noinline]] static std::string StoreFull(std::size_t length, std::size_t held) {
    return "a text of " + text::Grouped(length) + " bytes does not fit the text store of " + text::Grouped(TextStore::kCapacity) +
           " bytes beside the " + text::Grouped(held) + " in use";
  }

  std::size_t cost_ = 0;
};

// Ends the run with "Illegal function call" when a join would make a text longer than a
// text can be.
inline void CheckJoinedLength(std::size_t length, Operation operation) {
  if (length > TextStore::kMaxTextLength) {
    Fail(ErrorNumber::kIllegalFunctionCall, operation,
         "a text of " + text::Grouped(length) + " bytes would be longer than " + text::Grouped(TextStore::kMaxTextLength));
  }
}

// A text held in the store: its bytes and its charge. Its buffer only grows, so a text that
// is assigned many short texts in turn (the line before, while collapsing) copies each in a
// few loads and stores.
class Text {
 public:
  void Assign(std::string_view bytes, Operation operation) {
    CheckJoinedLength(bytes.size(), operation);
    charge_.Hold(bytes.size(), operation);
    if (bytes.size() > capacity_) Grow(bytes.size());
    lines::CopyShort(bytes_.get(), bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  std::string_view view() const { return size_ == 0 ? std::string_view("", 0) : std::string_view(bytes_.get(), size_); }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kSmallestCapacity = 64;
  void Grow(std::size_t size) {
    capacity_ = std::max(size, std::max(2 * capacity_, kSmallestCapacity));
    bytes_.reset(new char[capacity_]);
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  StoreCharge charge_;
};

}  // namespace talverin
