/*
 * Rereads an open file from offset 0 through a line reader, counting lines until a predicate
 * accepts one. A LineSearch is the reader's block source and serves one search: its offset only
 * moves forward, and its limit is fixed when it is built. The long-line explanation is put
 * together from the line found and from a separate look at the file's first bytes.
 */
#include "talverin/files/line_search.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/lines/line_reader.h"
#include "base/platform/system_text.h"
#include "base/platform/posix_file.h"
#include "base/text/shown_text.h"

namespace talverin {
namespace {

class LineSearch final : public lines::BlockSource {
 public:
  static constexpr std::uint64_t kReadPastRun = std::uint64_t{1} << 20;

  // The limit hangs on the descriptor's position at this moment: with the run at byte 300,000 the
  // search stops at 1,348,576.
  explicit LineSearch(int fd) : fd_(fd), end_(platform::ReadPosition(fd) + kReadPastRun) {}
  std::size_t ReadBlock(char* buffer, std::size_t capacity) override {
    if (offset_ >= end_) {
      cut_ = true;
      return 0;
    }
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, end_ - offset_));
    const platform::ReadResult read = platform::ReadSomeAt(fd_, buffer, wanted, offset_);
    // A failed read looks like the end of the data to the reader, but leaves `cut_` false, unlike
    // reaching the limit.
    if (read.error != 0) return 0;
    offset_ += read.count;
    return read.count;
  }
  // The number of the first line that `matches(line)`, or 0 when the file has no such line now.
  template <typename Matches>
  std::uint64_t FirstLine(Matches matches) {
    constexpr std::size_t kBlock = 64 * 1024;
    lines::LineReader reader(*this, kBlock);
    std::uint64_t number = 0;
    std::string_view line;
    while (reader.ReadLine(line)) {
      ++number;
      if (matches(line)) return number;
    }
    return 0;
  }
  // The long line's number and how long it is, or a number of 0 when the file has none now.
  std::pair<std::uint64_t, std::string> FindLongLine(std::size_t max_line_length) {
    std::size_t length = 0;
    const std::uint64_t number = FirstLine([&](std::string_view line) {
      // Overwritten for each line tested; as the search stops at the first match, it ends up as
      // that line's length.
      length = line.size();
      return length > max_line_length;
    });
    if (number == 0) return {0, {}};
    if (cut_) return {number, "more than " + text::Grouped(length) + " bytes long"};
    return {number, text::Grouped(length) + " bytes long, more than " + text::Grouped(max_line_length)};
  }

 private:
  int fd_;
  std::uint64_t end_;
  std::uint64_t offset_ = 0;
  bool cut_ = false;
};

}  // namespace

std::uint64_t NumberOfFirstLine(int fd, const std::function<bool(std::string_view)>& matches) {
  return LineSearch(fd).FirstLine(matches);
}

std::string LongLineCause(int fd, const std::string& path, std::size_t max_line_length) {
  constexpr std::size_t kLookedAt = 64 * 1024;
  const auto [number, length] = LineSearch(fd).FindLongLine(max_line_length);
  std::string cause = text::PathShown(platform::AbsolutePath(path));
  if (number != 0) {
    cause += " line " + text::Grouped(number) + " is " + length;
  } else {
    cause += " holds a line longer than " + text::Grouped(max_line_length) + " bytes";
  }
  std::unique_ptr<char[]> start(new char[kLookedAt]);
  const platform::ReadResult read = platform::ReadSomeAt(fd, start.get(), kLookedAt, 0);
  // After a failed read the view is empty, so the hint about LF is left out.
  const std::string_view bytes(start.get(), read.error == 0 ? read.count : 0);
  // One CR within these first 64 KiB is enough to drop the hint.
  if (bytes.find('\n') != std::string_view::npos && bytes.find('\r') == std::string_view::npos) {
    cause += ": its lines may end in LF alone";
  }
  return cause;
}

}  // namespace talverin
