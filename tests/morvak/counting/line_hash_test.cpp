// The key made with masked loads, which read a few bytes past the line, is the key made
// without reading past it, whatever those bytes are, for every length around the key words.
#include <gtest/gtest.h>

#include <string>

#include "morvak/counting/line_hash.h"

namespace morvak::tests {
namespace {

TEST(LineHashTest, PaddedKeyIsTheKeyWhateverFollowsTheLine) {
  for (const char after : {'\0', '\x01', '\xff', 'z'}) {
    for (std::size_t size = 0; size <= 3 * kKeyBytes; ++size) {
      std::string bytes(size + kKeyReadPastEnd, after);
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
      const LineKey expected = KeyOf(bytes.data(), size);
      const LineKey padded = KeyOfPadded(bytes.data(), size);
      for (std::size_t word = 0; word < kKeyWords; ++word) {
        EXPECT_EQ(padded.words[word], expected.words[word]) << "length " << size << ", word " << word;
      }
      EXPECT_EQ(padded.hash, expected.hash) << "length " << size;
    }
  }
}

}  // namespace
}  // namespace morvak::tests
