// Texts and the text store they are charged to. A text holds at most 32,767 bytes; every text
// a run holds at one time shares one store of 65,520 bytes. The store is an account, one per
// run: the run owns it and hands it to what charges it (the files it reads, the scanner, the
// collapsing). A text is charged its length plus a fixed overhead when it is made or grows,
// never per byte; a charge that does not fit ends the run with "Out of string space".
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>

#include "base/lines/byte_compare.h"
#include "talverin/failures/failure.h"

namespace talverin {

class TextStore {
 public:
  static constexpr std::size_t kCapacity = 65520;     // 64 KB less 16
  static constexpr std::size_t kOverheadPerText = 4;  // the descriptor a stored text needs
  static constexpr std::size_t kMaxTextLength = 32767;

  TextStore() = default;
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  // What a text of `length` bytes costs; an empty text costs nothing.
  static constexpr std::size_t CostOf(std::size_t length) { return length == 0 ? 0 : length + kOverheadPerText; }
  std::size_t InUse() const { return in_use_; }

  // The rule the fast paths rely on: whether `texts` more texts of `length` bytes each fit
  // beside what the store holds. Work whose texts are all at most that long cannot overfill
  // the store, so its texts need no charge of their own.
  bool CanHold(std::size_t texts, std::size_t length) const { return in_use_ + texts * CostOf(length) <= kCapacity; }
  // The longest length of which `texts` more texts fit: CanHold(texts, n) for every n up to
  // it and for none beyond. REQUIRES: texts > 0.
  std::size_t LongestHeld(std::size_t texts) const {
    const std::size_t share = (kCapacity - in_use_) / texts;
    return share > kOverheadPerText ? share - kOverheadPerText : 0;
  }

 private:
  friend class StoreCharge;
  std::size_t in_use_ = 0;
};

// One text's share of a store. Hold() sets it to the cost of a text of the given length; when
// the store cannot hold that, the run ends with "Out of string space" and the share stays as
// it was. A charge made without a store never holds anything (a file opened for writing has
// no line to charge).
class StoreCharge {
 public:
  explicit StoreCharge(TextStore* store) : store_(store) {}
  StoreCharge(const StoreCharge&) = delete;
  StoreCharge& operator=(const StoreCharge&) = delete;
  ~StoreCharge() {
    if (cost_ != 0) Release();
  }

  void Hold(std::size_t length, Operation operation) {
    const std::size_t cost = TextStore::CostOf(length);
    std::size_t& in_use = store_->in_use_;
    if (cost > cost_ && in_use - cost_ + cost > TextStore::kCapacity) FailStoreFull(length, in_use - cost_, operation);
    in_use = in_use - cost_ + cost;
    cost_ = cost;
  }
  void Release() {
    store_->in_use_ -= cost_;
    cost_ = 0;
  }

 private:
  [[noreturn, gnu::cold, gnu::noinline]] static void FailStoreFull(std::size_t length, std::size_t held,
                                                                   Operation operation);

  TextStore* const store_;
  std::size_t cost_ = 0;
};

// Ends the run with "Illegal function call" when a join would make a text longer than a
// text can be.
[[noreturn, gnu::cold, gnu::noinline]] void FailJoinTooLong(std::size_t length, Operation operation);
inline void CheckJoinedLength(std::size_t length, Operation operation) {
  if (length > TextStore::kMaxTextLength) FailJoinTooLong(length, operation);
}

// A text held in a store: its bytes and its charge. Its buffer only grows, so a text that is
// assigned many short texts in turn (the line before, while collapsing) copies each in a few
// loads and stores.
class Text {
 public:
  explicit Text(TextStore& store) : charge_(&store) {}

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
