// Where merged lines go: an intermediate spill, or the output as plain lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvak {

class LineSink {
 public:
  // Takes the next distinct line in byte order with how often it occurred.
  virtual void AppendLine(std::string_view line, std::uint64_t count) = 0;

 protected:
  ~LineSink() = default;
};

}  // namespace morvak
