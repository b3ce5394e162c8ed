// The escape of NUL in LF text: read in blocks of any size, the held part of a block that grew
// handed out first, and written back in blocks that may end between the two bytes of a pair,
// the bytes come out as they went in; escaped text holds no NUL, keeps its LFs and its order.
#include "morvak/common/low_byte_escape.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "test_support.h"

namespace morvak::tests {
namespace {

const std::string kText("\0a\x01\n\x01\x01\0\0\n\x02\xff\n\0", 13);

// The text read through EscapedBlocks `capacity` bytes at a time, as a block source would.
std::string EscapedIn(const std::string& text, std::size_t capacity) {
  EscapedBlocks blocks;
  std::string escaped;
  std::string buffer(capacity, '\0');
  for (std::size_t next = 0;;) {
    std::size_t got = 0;
    if (blocks.holding()) {
      got = blocks.TakeHeld(buffer.data(), capacity);
    } else {
      const std::size_t count = std::min(capacity, text.size() - next);
      std::memcpy(buffer.data(), text.data() + next, count);
      next += count;
      got = blocks.Escape(buffer.data(), count, capacity);
    }
    if (got == 0) return escaped;
    escaped.append(buffer.data(), got);
  }
}

TEST(LowByteEscapeTest, BlocksOfEverySizeGoInAndComeBackAsTheyWere) {
  const std::string escaped = EscapedIn(kText, kText.size() * 2);
  EXPECT_TRUE(SameBytes(escaped, std::string("\x01\x01" "a\x01\x02\n\x01\x02\x01\x02\x01\x01\x01\x01\n\x02\xff\n\x01\x01")));
  EXPECT_EQ(FindLowByte("ab\x02\xff", 4), 4u);
  for (std::size_t capacity = 1; capacity <= escaped.size(); ++capacity) {
    EXPECT_TRUE(SameBytes(EscapedIn(kText, capacity), escaped)) << "read in blocks of " << capacity;
    std::string written;
    bool open_pair = false;
    for (std::size_t at = 0; at < escaped.size(); at += capacity) {
      std::string block = escaped.substr(at, capacity);
      block.resize(UndoLowByteEscape(block.data(), block.size(), open_pair));
      written += block;
    }
    EXPECT_FALSE(open_pair);
    EXPECT_TRUE(SameBytes(written, kText)) << "written in blocks of " << capacity;
  }
}

}  // namespace
}  // namespace morvak::tests
