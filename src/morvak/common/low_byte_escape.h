// The escape that keeps NUL out of the lines of an LF text: the counting tables and the sort
// take a 0 byte for the end of a line, so as LF text is read each 0x00 becomes 0x01 0x01 and
// each 0x01 becomes 0x01 0x02, and as lines are written to the output the pairs are turned
// back. The escape keeps byte order (0x00 < 0x01 < every other byte, as 0x01 0x01 < 0x01 0x02
// < it) and a line that is a beginning of another still comes first, so lines sort, equal
// and count as their own bytes do; spills hold the escaped lines. LF itself is never
// touched, so the escaped text has its line ends where the text has them. A block without a
// 0x00 or 0x01 byte costs one scan and no copy.
#pragma once

#include <cstddef>
#include <string>

namespace morvak {

// Where the first 0x00 or 0x01 byte of [bytes, bytes + size) is, or `size`.
std::size_t FindLowByte(const char* bytes, std::size_t size);

// Escapes blocks of LF text as they are read, block by block; what an escaped block has past
// the room of the reader's buffer is held and handed out first from the next call on.
class EscapedBlocks {
 public:
  // Whether escaped bytes of an earlier block wait to be handed out.
  bool holding() const { return held_from_ < held_.size(); }
  // Moves up to `capacity` held bytes into `buffer` and returns how many.
  std::size_t TakeHeld(char* buffer, std::size_t capacity);
  // Escapes the `count` bytes just read into `buffer` in place, as many as fit in `capacity`,
  // holding the rest; returns how many bytes `buffer` now holds.
  std::size_t Escape(char* buffer, std::size_t count, std::size_t capacity);

 private:
  std::string held_;
  std::size_t held_from_ = 0;
};

// Turns the escaped pairs of the output bytes [bytes, bytes + size) back, in place, and
// returns how many bytes are left. A block that ends between the two bytes of a pair leaves
// `open_pair` set, and the next block finishes the pair.
std::size_t UndoLowByteEscape(char* bytes, std::size_t size, bool& open_pair);

}  // namespace morvak
