// Finds a line of an open file again from the file's start, by the rules a read cuts lines by,
// for the explanation of a failure: the first line that matches, such as the first longer than
// a read gives. It reads at its own offsets and never moves the file's position. The run has
// read that line, or past its limit, so the search reads at most a little (1 MiB) further than
// the run did; a line still going on there is "more than" what was read of it. Failures to read
// are not reported: the search then finds what it could read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace talverin {

// The number of the first line of the file of `fd` that `matches(line)`, counting from 1;
// 0 when the file has no such line now.
std::uint64_t NumberOfFirstLine(int fd, const std::function<bool(std::string_view)>& matches);

// The cause of a line longer than `max_line_length` in the file of `fd`, at `path`: which line
// it is and how long, and, as a text whose lines end in LF alone is one long line, when the
// file's start holds an LF and no CR, that its lines may end so.
std::string LongLineCause(int fd, const std::string& path, std::size_t max_line_length);

}  // namespace talverin
