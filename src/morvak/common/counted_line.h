// One distinct line and how often it occurred. The bytes live elsewhere (the line table's
// arena or a run's buffer); `scratch` belongs to whoever works on an array of these at the
// moment: the line table keeps the line's hash there, the sort its current key bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace morvak {

struct CountedLine {
  const char* bytes;
  std::size_t length;
  std::uint64_t count;
  std::uint64_t scratch;

  std::string_view text() const { return {bytes, length}; }
};

}  // namespace morvak
