#include "base/lines/line_reader.h"

#include <cstring>

#include "base/lines/line_byte_scan.h"

namespace lines {

namespace {

// No byte has this value, so in the LF format nothing ends the data but its physical end.
constexpr unsigned kNoByte = 0x100;

}  // namespace

LineReader::LineReader(BlockSource& source, std::size_t block_size, LineGrowthCheck* check, LineFormat format)
    : source_(source),
      check_(check),
      block_size_(block_size),
      block_(new char[block_size + kScanPadding]),
      line_feeds_end_lines_(format == LineFormat::kLineFeed),
      data_end_(format == LineFormat::kLineFeed ? kNoByte : static_cast<unsigned char>(kCtrlZ)) {
  std::memset(block_.get(), 0, kScanPadding);
}

void LineReader::Restart() {
  filled_ = 0;
  position_ = 0;
  window_base_ = kNoWindow;
  data_ended_ = false;
  span_ = nullptr;
  span_size_ = 0;
  in_assembly_ = false;
  assembled_.clear();
}

// The block is not cleared beforehand, so the pages a small file never reaches are never
// touched; the padding after what was read is, so that a scan past the end reads set bytes.
bool LineReader::Refill() {
  position_ = 0;
  window_base_ = kNoWindow;
  handed_out_before_block_ += filled_;
  filled_ = source_.ReadBlock(block_.get(), block_size_);
  std::memset(block_.get() + filled_, 0, kScanPadding);
  if (filled_ == 0) data_ended_ = true;
  return filled_ != 0;
}

// Reads the next block once the line cut so far is safe from being overwritten.
bool LineReader::RefillKeepingLine() {
  KeepLineAcrossRefill();
  return Refill();
}

bool LineReader::AtEndSlow() {
  if (data_ended_) return true;
  if (position_ == filled_ && !Refill()) return true;
  if (static_cast<unsigned char>(block_[position_]) == data_end_) data_ended_ = true;
  return data_ended_;
}

void LineReader::Append(const char* bytes, std::size_t count) {
  if (!in_assembly_ && span_ == nullptr) {
    span_ = bytes;
    span_size_ = count;
  } else if (!in_assembly_ && span_ + span_size_ == bytes) {
    span_size_ += count;
  } else {
    KeepLineAcrossRefill();
    assembled_.append(bytes, count);
  }
  if (check_ != nullptr) check_->LineGrew(in_assembly_ ? assembled_.size() : span_size_);
}

// The block is about to be overwritten, or the line goes on in another window: move the
// line out of the block.
void LineReader::KeepLineAcrossRefill() {
  if (in_assembly_) return;
  assembled_.assign(span_ == nullptr ? "" : span_, span_size_);
  in_assembly_ = true;
}

bool LineReader::ReadLine(std::string_view& line) {
  if (line_feeds_end_lines_) return ReadLineEndingInLineFeed(line);
  if (AtEnd()) return false;
  // Most lines lie whole in the block and end in a CR that has a byte after it there: hand
  // out the span of the block at once.
  {
    const char* begin = block_.get() + position_;
    const char* end = block_.get() + filled_;
    const char* stop = FindLineByte(begin, end);
    if (end - stop >= 2 && *stop == kCarriageReturn && (stop == begin || stop[-1] != kLineFeed)) {
      const std::size_t length = static_cast<std::size_t>(stop - begin);
      if (length != 0 && check_ != nullptr) check_->LineGrew(length);
      position_ += length + (stop[1] == kLineFeed ? 2 : 1);
      line = std::string_view(begin, length);
      return true;
    }
  }
  span_ = nullptr;
  span_size_ = 0;
  in_assembly_ = false;
  bool after_kept_line_feed = false;
  for (;;) {
    if (position_ == filled_ && !RefillKeepingLine()) break;
    const char* begin = block_.get() + position_;
    const char* end = block_.get() + filled_;
    const char* stop = FindLineByte(begin, end);
    if (stop > begin) {
      Append(begin, static_cast<std::size_t>(stop - begin));
      after_kept_line_feed = stop[-1] == kLineFeed;
      position_ += static_cast<std::size_t>(stop - begin);
    }
    if (stop == end) continue;
    ++position_;
    if (*stop == kNul) {
      after_kept_line_feed = false;
      continue;
    }
    if (*stop == kCtrlZ) {
      --position_;
      data_ended_ = true;
      break;
    }
    if (after_kept_line_feed) {
      Append(stop, 1);
      after_kept_line_feed = false;
      continue;
    }
    // This CR ends the line; an LF right after it belongs to no line.
    if (position_ == filled_ && !RefillKeepingLine()) break;
    if (block_[position_] == kLineFeed) ++position_;
    break;
  }
  if (in_assembly_) {
    line = assembled_;
  } else {
    line = std::string_view(span_ == nullptr ? "" : span_, span_size_);
  }
  return true;
}

bool LineReader::ReadLineEndingInLineFeed(std::string_view& line) {
  if (AtEnd()) return false;
  {
    const char* begin = block_.get() + position_;
    const auto* stop = static_cast<const char*>(std::memchr(begin, kLineFeed, filled_ - position_));
    if (stop != nullptr) {
      const std::size_t length = static_cast<std::size_t>(stop - begin);
      if (length != 0 && check_ != nullptr) check_->LineGrew(length);
      position_ += length + 1;
      line = std::string_view(begin, length);
      return true;
    }
  }
  span_ = nullptr;
  span_size_ = 0;
  in_assembly_ = false;
  for (;;) {
    if (position_ == filled_ && !RefillKeepingLine()) break;
    const char* begin = block_.get() + position_;
    const auto* found = static_cast<const char*>(std::memchr(begin, kLineFeed, filled_ - position_));
    const char* stop = found != nullptr ? found : block_.get() + filled_;
    if (stop > begin) {
      Append(begin, static_cast<std::size_t>(stop - begin));
      position_ += static_cast<std::size_t>(stop - begin);
    }
    if (found == nullptr) continue;
    ++position_;
    break;
  }
  line = in_assembly_ ? std::string_view(assembled_) : std::string_view(span_ == nullptr ? "" : span_, span_size_);
  return true;
}

}  // namespace lines
