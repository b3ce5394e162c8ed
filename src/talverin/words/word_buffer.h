// Lines gathered in memory, for a part of a file worked on a thread of its own: the line
// writer WordFinder writes words to (HasRoom, Next, EndLine, Write), or whole lines as they
// stand, into a buffer of a fixed capacity, which the caller sizes for the most its part can
// give. Each line ends in CR LF.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "base/lines/line_ends.h"
#include "talverin/files/text_line_file.h"

namespace talverin {

class WordBuffer {
 public:
  // The words of a text of `text_size` bytes take at most twice as many bytes as their lines:
  // every word of n letters but a line's last stands before a separator, so its line of n + 2
  // bytes comes of at least n + 1 bytes of text.
  static constexpr std::size_t CapacityFor(std::size_t text_size) { return 2 * text_size + kSlack; }

  explicit WordBuffer(std::size_t capacity) : capacity_(capacity), bytes_(new char[capacity + kSlack]) {}

  bool HasRoom(std::size_t bytes) const { return filled_ + bytes <= capacity_; }
  char* Next() { return bytes_.get() + filled_; }
  void EndLine(std::size_t length) {
    std::memcpy(bytes_.get() + filled_ + length, lines::kLineEnd.data(), lines::kLineEnd.size());
    filled_ += length + lines::kLineEnd.size();
  }
  // REQUIRES: the capacity holds the line.
  void Write(std::string_view text) {
    std::memcpy(Next(), text.data(), text.size());
    EndLine(text.size());
  }

  // Whole lines, each with its line end, copied as they stand. REQUIRES: the capacity holds them.
  void AppendLines(std::string_view lines) {
    std::memcpy(Next(), lines.data(), lines.size());
    filled_ += lines.size();
  }

  std::string_view lines() const { return {bytes_.get(), filled_}; }
  void Clear() { filled_ = 0; }

 private:
  // Room past the capacity for the stores a writer may make beyond what it asked room for,
  // and for the room WordFinder asks for before each window.
  static constexpr std::size_t kSlack = 4 * TextLineFile::kWritePadding + 256;

  std::size_t capacity_;
  std::size_t filled_ = 0;
  std::unique_ptr<char[]> bytes_;
};

}  // namespace talverin
