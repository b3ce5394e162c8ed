/*
 * Reads its range through InputFile::ReadAt, keeping its own position, so pieces sharing one file
 * do not disturb each other.
 */
#include "morvak/planning/piece_source.h"

#include <algorithm>
#include <cstring>

#include "base/lines/line_ends.h"

namespace morvak {

std::size_t PieceSource::ReadBlock(char* buffer, std::size_t capacity) {
  // Comes before the end check: the last block may leave escaped bytes held when next_ has already
  // reached end_.
  if (escaped_.holding()) return escaped_.TakeHeld(buffer, capacity);
  if (held_end_of_data_ || next_ >= end_) return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, end_ - next_));
  std::size_t count = file_.ReadAt(buffer, wanted, next_);
  progress_.Read(count);
  // A file that ends before end_ finishes the piece instead of being asked again.
  next_ = count == 0 ? end_ : next_ + count;
  if (file_.line_format() == lines::LineFormat::kLineFeed) return escaped_.Escape(buffer, count, capacity);
  if (const void* end_of_data = std::memchr(buffer, lines::kCtrlZ, count)) {
    // The reader stops at the Ctrl-Z itself; nothing after it is handed out.
    count = static_cast<std::size_t>(static_cast<const char*>(end_of_data) - buffer) + 1;
    held_end_of_data_ = true;
  }
  return count;
}

}  // namespace morvak
