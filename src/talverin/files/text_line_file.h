// A text file opened either for reading lines or for writing lines, with one buffer, its
// block. Reading asks the system for up to a block at
// a time and takes whatever comes (a pipe or terminal is never waited on to fill a block);
// writing hands a full block to the system once a byte is to be added to it, the rest at Close.
// Every written line ends in CR LF; reading cuts lines by the rules of LineReader and refuses
// lines of 32,767 bytes or more. Every failure ends the run with a Failure naming the operation
// that failed: opening the file, a line of it, or closing it, as the run named them for this
// file when it opened it; nothing is returned as an error.
//
// A file opened for reading charges the line last read to the run's text store, which it is
// handed when it opens. Open files belong to the run-wide registry (open_files.h): Open* hands
// out a reference that stays valid until the file is closed, and CloseAll closes whatever is
// still open, also after a failure, so that every line written before it is on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/lines/byte_compare.h"
#include "base/lines/line_ends.h"
#include "base/lines/line_reader.h"
#include "base/platform/emptying_behind.h"
#include "base/platform/posix_file.h"
#include "base/platform/writeback_ahead.h"
#include "talverin/failures/failure.h"
#include "talverin/failures/operation.h"
#include "talverin/store/text_store.h"

namespace talverin {

class TextLineFile final {
 public:
  // Large enough that a system call costs little beside the work on its bytes, small enough
  // to stay in the processor's cache; measured best among the sizes around it.
  static constexpr std::size_t kBlockSize = 256 * 1024;
  // The longest line a read gives; the line end is counted while a line is joined.
  static constexpr std::size_t kMaxLineLength = TextStore::kMaxTextLength - 1;

  // `operations` say which file of the run this is. Left out, a file opened for reading is
  // taken for the text file, one opened for writing for the unsorted word file. `as_typed` is
  // the name as the user typed it, when it may differ from `name` as the run formed it; a
  // failure to open names both when they differ. Lines read are charged to `store`, which
  // must outlive the file.
  static TextLineFile& OpenForReading(TextStore& store, std::string_view name,
                                      const FileOperations& operations = kTextFileOperations,
                                      std::string_view as_typed = {});
  // How a file taken over for writing is emptied: at once, when it is opened; or beside the
  // work that fills its first block, its old contents left until the first hand-over, or the
  // close when nothing was handed over, which then waits for the emptying and fails if it
  // failed. On a disk that is told of every freed block, emptying even a small file may take
  // a millisecond: beside enough work that pays for the thread it takes.
  enum class Emptying { kAtOnce, kBesideFirstBlock };
  static TextLineFile& OpenForWriting(std::string_view name,
                                      const FileOperations& operations = kUnsortedWordFileOperations,
                                      Emptying emptying = Emptying::kAtOnce);
  // OpenForWriting that takes an exclusive lock on the file before emptying it, so that two
  // runs never write one file at once. The lock stays held after Close, until CloseAll ends
  // the run, and no child process gets it. When another process holds a lock on the file,
  // "Permission denied", and the file is left as it was.
  static TextLineFile& OpenForWritingLocked(std::string_view name,
                                            const FileOperations& operations = kUnsortedWordFileOperations,
                                            Emptying emptying = Emptying::kAtOnce);
  // Ends the run with "Path/File access error" when `name` leads to a FIFO, socket or device,
  // which OpenForWriting refuses too: such a file cannot be taken over and emptied.
  static void RefuseSpecialFile(std::string_view name, Operation operation);
  // Closes every open file, writing what each has pending, and gives up every lock held.
  // Failures here are not reported: it runs at the end of a run, and after a failure that is
  // being reported.
  static void CloseAll();
  // The open file with this identity, if any.
  static const TextLineFile* FindOpen(const platform::FileIdentity& identity);

  // The three line operations run once per word; their usual case is here, inline.
  bool AtEnd() {
    return reader_.AtEnd();
  }
  // The next line without its line end; valid until the next call on this file.
  std::string_view ReadLine() {
    line_charge_.Release();
    std::string_view line;
    if (!reader_.ReadLine(line)) Fail(ErrorNumber::kInputPastEndOfFile, operations_.lines, PastEnd());
    return line;
  }
  // ReadLine into a text of the caller's: the line and its copy are one text, charged once.
  void ReadLineInto(Text& text) {
    const std::string_view line = ReadLine();
    line_charge_.Release();
    text.Assign(line, operations_.lines);
  }
  // ReadLine for each next line that lies whole in the block buffer, handing each to
  // `on_line(line)`, valid during that call; stops where a line needs the next block or a closer
  // look, which ReadLine then reads, and returns true; or, when `on_line` returns false, after
  // that line, and returns false. Each line is refused and charged to the store as ReadLine
  // refuses and charges it.
  template <typename OnLine>
  bool ReadWholeLines(OnLine on_line) {
    return reader_.ReadWholeLines([&](std::string_view line) {
      reader_source_.LineGrew(line.size());
      return on_line(line);
    });
  }
  static constexpr std::size_t kReadPadding = lines::LineReader::kScanPadding;
  // The next lines that are plain (line_reader.h), as one stretch of bytes with their line
  // ends, handing each to `on_line(line)` first (which may return false to stop after its
  // line); valid until the next call on this file, readable up to kReadPadding bytes past its
  // end. No line in it is longer than `texts_per_line` texts that the store can hold beside
  // what it holds, so no line in it can be refused; each line is charged as ReadLine would
  // charge it, and the last is left charged.
  using PlainEnds = lines::LineReader::PlainEnds;
  template <PlainEnds kEnds, typename OnLine>
  std::string_view TakePlainLines(std::size_t texts_per_line, OnLine on_line) {
    line_charge_.Release();
    std::size_t last_line_length = 0;
    const std::string_view lines =
        reader_.TakePlainLines<kEnds>(store_->LongestHeld(texts_per_line), [&](std::string_view line) {
          last_line_length = line.size();
          return on_line(line);
        });
    if (!lines.empty()) line_charge_.Hold(last_line_length, operations_.lines);
    return lines;
  }
  // Plain lines as TakePlainLines<kCarriageReturn> takes them, that end within `most` bytes
  // from where reading stands: all such lines when none of them can be too long, decided a
  // window at a time; else line by line, up to a line after which the next might not end
  // within `most`. REQUIRES: most >= 2.
  std::string_view TakePlainStretch(std::size_t texts_per_line, std::size_t most) {
    line_charge_.Release();  // the line read last is no longer held
    const std::size_t longest = store_->LongestHeld(texts_per_line);
    if (longest + 1 < most) {
      const char* first = nullptr;
      return TakePlainLines<PlainEnds::kCarriageReturn>(texts_per_line, [&](std::string_view line) {
        if (first == nullptr) first = line.data();
        const auto end = static_cast<std::size_t>(line.data() + line.size() - first) + kLineEndSize;
        return end + longest + kLineEndSize <= most;
      });
    }
    std::size_t last_line_length = 0;
    const std::string_view lines = reader_.TakePlainStretch(most, last_line_length);
    if (!lines.empty()) line_charge_.Hold(last_line_length, operations_.lines);
    return lines;
  }
  // Reads past each next line that equals `line` and lies whole in the block with a CR LF
  // end, as ReadLine would one by one; the copies, all of one length, are charged once.
  // REQUIRES: `line` holds no CR or LF.
  void SkipLinesEqualTo(std::string_view line) {
    reader_.SkipLinesEqualTo(line, [&] { line_charge_.Hold(line.size(), operations_.lines); });
  }
  void WriteLine(std::string_view text) {
    // A block filled to the last byte stays pending until more is written or the file closes.
    if (out_filled_ + text.size() + kLineEndSize <= kBlockSize) {
      char* out = out_block_.get() + out_filled_;
      lines::CopyShort(out, text.data(), text.size());
      out[text.size()] = '\r';
      out[text.size() + 1] = '\n';
      out_filled_ += text.size() + kLineEndSize;
      return;
    }
    WriteLineAcrossBlocks(text);
  }
  // WriteLine for each line of `lines`, bytes that are whole lines each followed by CR LF,
  // such as a stretch of plain lines read with CR LF ends: the bytes are the ones those
  // WriteLine calls would add, and blocks are handed over where they would hand them over.
  void WriteLines(std::string_view lines) {
    if (out_filled_ + lines.size() <= kBlockSize) {
      std::memcpy(out_block_.get() + out_filled_, lines.data(), lines.size());
      out_filled_ += lines.size();
      return;
    }
    Append(lines);
  }
  // Bytes that must be readable after each text handed to a PaddedLineWriter.
  static constexpr std::size_t kWritePadding = 16;
  // WriteLine for many short texts in a row, each followed by at least kWritePadding readable
  // bytes: a short text is copied as one load and store of that size, and the block's fill
  // stays in a register from one line to the next. Finish hands the fill back to the file;
  // nothing else may use the file in between. A failing write leaves the file as WriteLine
  // leaves it.
  class PaddedLineWriter {
   public:
    explicit PaddedLineWriter(TextLineFile& file) : file_(file), block_(file.out_block_.get()), filled_(file.out_filled_) {}
    void Write(std::string_view text) {
      if (text.size() <= kWritePadding && filled_ + text.size() + kLineEndSize <= kBlockSize) {
        std::memcpy(block_ + filled_, text.data(), kWritePadding);  // at most into the block's padding
        std::memcpy(block_ + filled_ + text.size(), lines::kLineEnd.data(), kLineEndSize);
        filled_ += text.size() + kLineEndSize;
        return;
      }
      file_.out_filled_ = filled_;
      file_.WriteLine(text);
      filled_ = file_.out_filled_;
    }
    void Finish() { file_.out_filled_ = filled_; }
    // For lines put in place by the caller: whether the block has room for `bytes` more, so
    // that a line that fits them may be stored at Next() and ended by EndLine(its length)
    // without a hand-over; the stores may reach kWritePadding bytes past those `bytes`.
    bool HasRoom(std::size_t bytes) const { return filled_ + bytes <= kBlockSize; }
    char* Next() const { return block_ + filled_; }
    void EndLine(std::size_t length) {
      std::memcpy(block_ + filled_ + length, lines::kLineEnd.data(), kLineEndSize);
      filled_ += length + kLineEndSize;
    }

   private:
    TextLineFile& file_;
    char* const block_;
    std::size_t filled_;
  };
  // REQUIRES: the file is not used afterwards.
  void Close();

  // For scanning parts of a file opened for reading on several threads: the bytes reading will
  // give when the file is a regular one; `count` bytes at `offset`, without moving the
  // position reading stands at, from any thread, false when fewer could be read; and reading
  // going on from `offset`, as if every byte before it had been read.
  // REQUIRES for ContinueAt: no line read yet, `offset` the start of a line.
  std::optional<std::uint64_t> RegularSize() const;
  bool ReadAt(char* buffer, std::size_t count, std::uint64_t offset) const;
  void ContinueAt(std::uint64_t offset);

  const platform::FileIdentity& identity() const { return identity_; }
  // The operation a failing read or write of a line of this file is.
  Operation lines_operation() const { return operations_.lines; }
  // For the explanation of a failure: the file as resolved, and the number of the first line
  // from its start that `matches(line)`, reading a little past where the run has read, without
  // moving the file's position; 0 when no line matches.
  const std::string& path() const { return path_; }
  std::uint64_t NumberOfFirstLine(const std::function<bool(std::string_view)>& matches) const;

  // Built only by the Open* functions; public for the registry's storage.
  // `store` is null for a file opened for writing.
  TextLineFile(int fd, TextStore* store, platform::FileIdentity identity, const FileOperations& operations);
  ~TextLineFile();  // closes a file still open without handing anything over
  TextLineFile(const TextLineFile&) = delete;
  TextLineFile& operator=(const TextLineFile&) = delete;

 private:
  // Feeds the line reader from this file and refuses lines too long for a text.
  class ReaderSource final : public lines::BlockSource, public lines::LineGrowthCheck {
   public:
    explicit ReaderSource(TextLineFile& file) : file_(file) {}
    std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
    void LineGrew(std::size_t length) override;

   private:
    TextLineFile& file_;
  };

  static constexpr std::size_t kLineEndSize = lines::kLineEnd.size();

  enum class Lock { kNone, kHeldToTheEnd };
  static TextLineFile& OpenWriting(std::string_view name, Lock lock, const FileOperations& operations,
                                   Emptying emptying);

  // The explanation of a read past the file's last line.
  std::string PastEnd() const;

  void WriteLineAcrossBlocks(std::string_view text);
  // Adds the bytes to the block, handing it over each time it is full and more is to come.
  void Append(std::string_view bytes);
  void HandOverBlock();
  // Closes the file after a hand-over that failed and ends the run, saying `action` failed.
  [[noreturn]] void FailHandOver(std::string_view action, platform::SystemError error);
  // What closing met: the error of handing over what was pending, and that of the close itself.
  struct CloseErrors {
    platform::SystemError emptying = 0;
    platform::SystemError hand_over = 0;
    platform::SystemError close = 0;
  };
  // Hands over what is pending and closes the platform file; a file that could not be
  // emptied is closed without a hand-over.
  CloseErrors HandOverAndClose();

  int fd_;  // -1 once closed
  // Emptying::kBesideFirstBlock: settled at the first hand-over, or at the close.
  platform::EmptyingBehind emptying_;
  // Sends the blocks handed over on to the disk as a large file grows, so that the flush the
  // file system makes at the first close after the file was emptied (the sort command's, of
  // the unsorted word file) finds little left.
  platform::WritebackAhead writeback_{fd_};
  TextStore* const store_;  // the store lines read are charged to; null when writing
  const bool writing_;
  std::string path_;  // as resolved, for the explanation of a failure
  platform::FileIdentity identity_;
  FileOperations operations_;
  ReaderSource reader_source_{*this};
  lines::LineReader reader_;
  StoreCharge line_charge_{store_};  // the line last read
  std::unique_ptr<char[]> out_block_;
  std::size_t out_filled_ = 0;
};

}  // namespace talverin
