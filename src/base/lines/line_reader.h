// Cuts a byte stream into lines, one block at a time. A CR ends a line, and an LF directly
// after it belongs to no line; an LF stays in the line, and so does a CR directly after such
// an LF; NUL is dropped; the data ends at the physical end or at the first Ctrl-Z, and nothing
// from there on is ever taken. Both programs read their files through this one reader, so
// they always agree on what the lines of a file are. In the LF format (line_ends.h) an LF ends
// a line and every other byte is a byte of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/lines/byte_compare.h"
#include "base/lines/line_byte_scan.h"
#include "base/lines/line_ends.h"

namespace lines {

// Where blocks come from. ReadBlock fills up to `capacity` bytes and returns how many, 0 at
// the physical end; it reports a failing read in its own program's way (it throws).
class BlockSource {
 public:
  virtual std::size_t ReadBlock(char* buffer, std::size_t capacity) = 0;

 protected:
  ~BlockSource() = default;
};

// Told each time a line being cut has grown, with its length so far: the place to refuse
// lines that are too long. Called once per window of a line, not per byte.
class LineGrowthCheck {
 public:
  virtual void LineGrew(std::size_t length) = 0;

 protected:
  ~LineGrowthCheck() = default;
};

class LineReader {
 public:
  LineReader(BlockSource& source, std::size_t block_size, LineGrowthCheck* check = nullptr,
             LineFormat format = LineFormat::kCarriageReturn);

  // The byte that ends the data wherever it stands (Ctrl-Z).
  // Bytes the block buffer holds past its block size, so that a scan can read whole windows.
  static constexpr std::size_t kScanPadding = 64;

  // Reads its source from the start again, as a new reader would, keeping its block: for a
  // source that has begun a new stream.
  void Restart();

  // True exactly when no further line can be read; may read the next block to tell.
  bool AtEnd() {
    // Asked before every line: the usual answer comes without a call.
    if (!data_ended_ && position_ < filled_ && static_cast<unsigned char>(block_[position_]) != data_end_) return false;
    return AtEndSlow();
  }
  // True once the data has ended (the end of the file or a Ctrl-Z was met), without reading.
  bool DataEnded() const { return data_ended_; }
  // Where a line just handed out lies in all the source has handed out, counted from its
  // first byte, when the line was cut whole from the block, so that the source's bytes there
  // are the line's; kNotInBlock for a line put together (it crossed blocks or lost a NUL).
  static constexpr std::uint64_t kNotInBlock = ~std::uint64_t{0};
  std::uint64_t OffsetOf(std::string_view line) const {
    const char* const block = block_.get();
    if (line.data() < block || line.data() + line.size() > block + filled_) return kNotInBlock;
    return handed_out_before_block_ + static_cast<std::uint64_t>(line.data() - block);
  }
  // Cuts the next line, without its line end, into `line` (valid until the next call on this
  // reader). Returns false, and leaves `line` alone, when the data has ended.
  bool ReadLine(std::string_view& line);
  // Hands `on_line` each next line that lies whole in the block buffer and ends there in a CR
  // with the byte after it in the buffer too, so the line end is settled without a read: the
  // lines ReadLine would give, one after another, without a call for each. Stops at the first
  // line that is not such a line, for ReadLine to cut. Each line is valid during its call and may
  // be read up to kScanPadding bytes past its end.
  // `on_line` may return false to stop after its line; ReadWholeLines then returns false, and
  // true when it stopped at a line for ReadLine.
  template <typename OnLine>
  bool ReadWholeLines(OnLine on_line) {
    if (data_ended_) return true;
    if (line_feeds_end_lines_) return ReadWholeLinesEndingInLineFeeds(on_line);
    // The block is looked at a 64-byte window at a time, through bit masks of its CRs, LFs and
    // other bytes that matter, so a line costs a few bit operations and no scan of its own.
    constexpr std::size_t kWindow = 64;
    const char* const block = block_.get();
    std::size_t begin = position_;
    std::size_t base = begin & ~(kWindow - 1);
    // The window last looked at is kept for the next call, which most often begins in it.
    WindowBytes window = base == window_base_ ? window_ : FindWindowBytes(block + base);
    const auto stop_at = [&](std::size_t position) {
      position_ = position;
      window_base_ = base;
      window_ = window;
    };
    for (;;) {
      // The first CR from `begin` on, unless a NUL or Ctrl-Z, or the block's end, comes first.
      const std::uint64_t from_begin = ~std::uint64_t{0} << (begin - base);
      std::uint64_t returns = window.carriage_returns & from_begin;
      std::uint64_t others = window.others & from_begin;
      while (returns == 0 && others == 0 && base + kWindow < filled_) {
        base += kWindow;
        window = FindWindowBytes(block + base);
        returns = window.carriage_returns;
        others = window.others;
      }
      if (returns == 0 || (others & ((returns & -returns) - 1)) != 0) break;
      const std::size_t stop = base + static_cast<std::size_t>(__builtin_ctzll(returns));
      if (stop + 1 >= filled_ || (stop != begin && block[stop - 1] == kLineFeed)) break;
      const std::string_view line(block + begin, stop - begin);
      begin = stop + (block[stop + 1] == kLineFeed ? 2 : 1);
      if (begin >= base + kWindow) {
        base = begin & ~(kWindow - 1);
        window = FindWindowBytes(block + base);
      }
      if constexpr (std::is_same_v<decltype(on_line(line)), bool>) {
        if (!on_line(line)) {
          stop_at(begin);
          return false;
        }
      } else {
        on_line(line);
      }
    }
    stop_at(begin);
    return true;
  }
  // How the lines of a plain stretch end: in a CR, an LF after it or not; or in CR LF only, so
  // that the stretch is its lines' bytes each followed by CR LF, as a writer would write them.
  enum class PlainEnds { kCarriageReturn, kCarriageReturnLineFeed };
  // Hands `on_line(line)` each next line that is plain, in order, reading past it, until one is
  // not or `on_line` returns false (after its line); returns the stretch of the block those
  // lines fill with their line ends, valid until the next call on this reader and readable up
  // to kScanPadding bytes past its end. A plain line is one ReadLine would give that lies whole
  // in the block, holds no LF, NUL or Ctrl-Z, is at most `longest` bytes long and ends as
  // `kEnds` allows, in a CR whose next byte is in the block, so its end is settled. Between
  // plain lines every CR ends a line, so they are cut by their CRs alone, a window at a time.
  // REQUIRES: the CR format.
  template <PlainEnds kEnds, typename OnLine>
  std::string_view TakePlainLines(std::size_t longest, OnLine on_line) {
    constexpr std::size_t kWindow = 64;
    const char* const block = block_.get();
    const std::size_t from = position_;
    std::size_t line_start = from;
    const auto stop_at = [&](std::size_t position) { return EndStretch(from, position); };
    if (data_ended_ || from >= filled_) return stop_at(from);
    // The bytes that end a stretch: NUL and Ctrl-Z (so also the cleared padding past the
    // block's end), an LF without a CR directly before it, and, for CR LF ends only, the byte
    // after a CR that is not an LF. A line is plain when none of them comes up to the byte
    // after its CR.
    const auto stoppers = [](const WindowBytes& window, std::uint64_t return_before) {
      const std::uint64_t after_return = (window.carriage_returns << 1) | return_before;
      std::uint64_t stop = window.others | (window.line_feeds & ~after_return);
      if constexpr (kEnds == PlainEnds::kCarriageReturnLineFeed) stop |= after_return & ~window.line_feeds;
      return stop;
    };
    std::size_t base = from & ~(kWindow - 1);
    WindowBytes here = WindowBytesFrom(FindWindowBytes(block + base), from - base);
    std::uint64_t here_stops = stoppers(here, 0);
    for (;;) {
      WindowBytes next{0, 0, 0};
      std::uint64_t next_stops = 1;  // past the block
      if (base + kWindow < filled_) {
        next = FindWindowBytes(block + base + kWindow);
        next_stops = stoppers(next, here.carriage_returns >> 63);
      }
      std::uint64_t returns = ReturnsBeforeStop(here, here_stops, next_stops);
      for (; returns != 0; returns &= returns - 1) {
        const std::size_t cr = base + static_cast<std::size_t>(__builtin_ctzll(returns));
        if (cr - line_start > longest) return stop_at(line_start);
        const std::string_view line(block + line_start, cr - line_start);
        if constexpr (kEnds == PlainEnds::kCarriageReturnLineFeed) {
          line_start = cr + 2;
        } else {
          line_start = cr + (block[cr + 1] == kLineFeed ? 2 : 1);
        }
        if constexpr (std::is_same_v<decltype(on_line(line)), bool>) {
          if (!on_line(line)) return stop_at(line_start);
        } else {
          on_line(line);
        }
      }
      if (here_stops != 0) return stop_at(line_start);
      base += kWindow;
      // A line that runs on past this window and is already too long ends the stretch.
      if (line_start < base && base - line_start > longest) return stop_at(line_start);
      here = next;
      here_stops = next_stops;
    }
  }
  // The lines TakePlainLines<kCarriageReturn> would take, as far as they end within `most`
  // bytes from where reading stands, for lines that cannot be too long: decided a window at a
  // time, without a look at each line. Sets `last_line_length` to the length of the last.
  // REQUIRES: the CR format; most >= 2, and any line of up to most - 1 bytes may be taken.
  std::string_view TakePlainStretch(std::size_t most, std::size_t& last_line_length) {
    constexpr std::size_t kWindow = 64;
    constexpr std::size_t kNone = ~std::size_t{0};
    const char* const block = block_.get();
    const std::size_t from = position_;
    const auto stop_at = [&](std::size_t position) { return EndStretch(from, position); };
    if (data_ended_ || from >= filled_) return stop_at(from);
    const auto stoppers = [](const WindowBytes& window, std::uint64_t return_before) {
      return window.others | (window.line_feeds & ~((window.carriage_returns << 1) | return_before));
    };
    // Past the last CR the stretch may take: its LF, if it has one, ends within `most`.
    const std::size_t limit = from + most - 1;
    std::size_t base = from & ~(kWindow - 1);
    WindowBytes here = WindowBytesFrom(FindWindowBytes(block + base), from - base);
    std::uint64_t here_stops = stoppers(here, 0);
    std::size_t last_return = kNone;    // the CR that ends the stretch so far
    std::size_t return_before = kNone;  // the one before it
    for (;;) {
      WindowBytes next{0, 0, 0};
      std::uint64_t next_stops = 1;
      if (base + kWindow < filled_) {
        next = FindWindowBytes(block + base + kWindow);
        next_stops = stoppers(next, here.carriage_returns >> 63);
      }
      // The CRs whose next byte comes before the first stopper, and before the limit.
      std::uint64_t returns = ReturnsBeforeStop(here, here_stops, next_stops);
      if (limit - base < kWindow) returns &= (std::uint64_t{1} << (limit - base)) - 1;
      if (returns != 0) {
        const unsigned highest = 63u - static_cast<unsigned>(__builtin_clzll(returns));
        const std::uint64_t others = returns & ~(std::uint64_t{1} << highest);
        return_before = others != 0 ? base + 63 - static_cast<std::size_t>(__builtin_clzll(others)) : last_return;
        last_return = base + highest;
      }
      if (here_stops != 0 || limit - base < kWindow) break;
      base += kWindow;
      here = next;
      here_stops = next_stops;
    }
    if (last_return == kNone) return stop_at(from);
    const auto after = [&](std::size_t cr) { return cr + (block[cr + 1] == kLineFeed ? 2 : 1); };
    last_line_length = last_return - (return_before == kNone ? from : after(return_before));
    return stop_at(after(last_return));
  }
  // Reads past each next line that equals `line` and ends in CR LF inside the block, as
  // ReadLine would one by one, calling `before_first` once before the first of them; returns
  // how many there were. REQUIRES: the CR format; `line` holds no CR or LF (nor NUL or Ctrl-Z, which no line
  // holds), so that its bytes and CR LF are such a line wherever they stand.
  template <typename BeforeFirst>
  std::size_t SkipLinesEqualTo(std::string_view line, BeforeFirst before_first) {
    if (data_ended_) return 0;
    const std::size_t record = line.size() + 2;
    const char* const block = block_.get();
    std::size_t at = position_;
    const auto is_copy = [&](std::size_t from) {
      return filled_ - from >= record && block[from + line.size()] == kCarriageReturn &&
             block[from + line.size() + 1] == kLineFeed && SameBytes(block + from, line.data(), line.size());
    };
    if (!is_copy(at)) return 0;
    before_first();
    std::size_t skipped = 0;
#if defined(__SSE2__)
    // Short copies are compared several at a time: sixteen bytes of copies one after another
    // against as many bytes of the block (the block's padding covers the load past its end).
    constexpr std::size_t kChunk = 16;
    if (line.size() <= kChunk - 2) {
      alignas(kChunk) char copies[2 * kChunk];
      for (std::size_t i = 0; i < kChunk; i += record) {
        CopyShort(copies + i, line.data(), line.size());
        copies[i + line.size()] = kCarriageReturn;
        copies[i + line.size() + 1] = kLineFeed;
      }
      const std::size_t per_chunk = kChunk / record;
      const std::size_t span = per_chunk * record;
      const unsigned wanted = (1u << span) - 1;
      const __m128i pattern = _mm_load_si128(reinterpret_cast<const __m128i*>(copies));
      while (filled_ - at >= span) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, pattern))) & wanted) != wanted) break;
        at += span;
        skipped += per_chunk;
      }
    }
#endif
    for (; is_copy(at); at += record) ++skipped;
    position_ = at;
    return skipped;
  }

 private:
  // Ends a plain stretch that began at `from`: reading stands at `position`, and the kept
  // window no longer holds.
  std::string_view EndStretch(std::size_t from, std::size_t position) {
    position_ = position;
    window_base_ = kNoWindow;
    return std::string_view(block_.get() + from, position - from);
  }
  // ReadWholeLines in the LF format: each LF in the block ends a line.
  template <typename OnLine>
  bool ReadWholeLinesEndingInLineFeeds(OnLine on_line) {
    constexpr std::size_t kWindow = 64;
    const char* const block = block_.get();
    std::size_t begin = position_;
    std::size_t base = begin & ~(kWindow - 1);
    WindowBytes window = base == window_base_ ? window_ : FindWindowBytes(block + base);
    for (;;) {
      std::uint64_t feeds = window.line_feeds & (~std::uint64_t{0} << (begin - base));
      while (feeds == 0 && base + kWindow < filled_) {
        base += kWindow;
        window = FindWindowBytes(block + base);
        feeds = window.line_feeds;
      }
      if (feeds == 0) break;
      const std::size_t stop = base + static_cast<std::size_t>(__builtin_ctzll(feeds));
      if (stop >= filled_) break;
      const std::string_view line(block + begin, stop - begin);
      begin = stop + 1;
      if (begin >= base + kWindow) {
        base = begin & ~(kWindow - 1);
        window = FindWindowBytes(block + base);
      }
      if constexpr (std::is_same_v<decltype(on_line(line)), bool>) {
        if (!on_line(line)) {
          position_ = begin;
          window_base_ = base;
          window_ = window;
          return false;
        }
      } else {
        on_line(line);
      }
    }
    position_ = begin;
    window_base_ = base;
    window_ = window;
    return true;
  }
  bool ReadLineEndingInLineFeed(std::string_view& line);
  bool AtEndSlow();
  bool Refill();
  bool RefillKeepingLine();
  void Append(const char* bytes, std::size_t count);
  void KeepLineAcrossRefill();

  BlockSource& source_;
  LineGrowthCheck* check_;
  std::size_t block_size_;
  std::unique_ptr<char[]> block_;
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  std::uint64_t handed_out_before_block_ = 0;  // by the source, before the block it holds now
  // The bit masks of the window of the block at window_base_, while the block is unchanged.
  static constexpr std::size_t kNoWindow = ~std::size_t{0};
  std::size_t window_base_ = kNoWindow;
  WindowBytes window_{};
  bool data_ended_ = false;
  bool line_feeds_end_lines_ = false;
  // The byte that ends the data (Ctrl-Z), or a value no byte has.
  unsigned data_end_ = static_cast<unsigned char>(kCtrlZ);

  // The line being cut: a span of the block while it is one window, else `assembled_`.
  const char* span_ = nullptr;
  std::size_t span_size_ = 0;
  bool in_assembly_ = false;
  std::string assembled_;
};

}  // namespace lines
