// Spills: distinct lines in byte order, each with its count, written out when a table is
// full. Spills are written one after another into a spill file, a nameless scratch file that
// vanishes with its descriptor; a spill is a stretch of it and holds no descriptor of its own,
// so a sort holds as many descriptors as it has spill files, however many spills it writes and
// merges at once. Once every spill of a file has been merged back, the next spill is written
// at its beginning again, so a file that passes of merges empty in turn never grows past what
// one pass writes. A record is the line's length and its count as base-128 numbers, then the
// line's bytes. Write a spill through SpillWriter, then read it back once through SpillReader,
// which counts what it reads in the sort's progress. Failures throw, naming the spill file's
// directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morvak/common/file_writer.h"
#include "morvak/common/line_sink.h"
#include "morvak/common/progress.h"

namespace morvak {

class SpillFile;

// A stretch of a spill file that holds one spill.
struct Spill {
  SpillFile* file = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};
using Spills = std::vector<Spill>;

class SpillFile {
 public:
  explicit SpillFile(const std::string& directory);
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  int fd() const { return fd_; }
  // The directory the file is in, which failures name.
  const std::string& directory() const { return directory_; }
  // Gives the disk space of a spill that has been merged back to the file system, where the
  // file system can take back part of a file.
  void Release(const Spill& spill);

 private:
  friend class SpillWriter;

  int fd_ = -1;
  std::string directory_;
  std::uint64_t end_ = 0;         // where the spills written end, and the next spill starts
  std::uint64_t unreleased_ = 0;  // the bytes of the spills written and not released
};

// Writes one spill at the end of a spill file. Only one writer at a time may write to a file.
class SpillWriter final : public LineSink {
 public:
  SpillWriter(SpillFile& file, std::size_t buffer_size, ThreadCount threads);

  void AppendLine(std::string_view line, std::uint64_t count) override;
  // Writes what is buffered and gives the spill written.
  Spill Finish();

 private:
  SpillFile& file_;
  std::uint64_t offset_;
  FileWriter writer_;
  std::uint64_t size_ = 0;
};

class SpillReader {
 public:
  SpillReader(const Spill& spill, std::size_t buffer_size, Progress& progress);

  // Steps to the next record; false at the end of the spill.
  bool Next();
  // The current record, valid until the next call of Next.
  std::string_view line() const { return line_; }
  std::uint64_t count() const { return count_; }

 private:
  bool Ensure(std::size_t size);
  std::uint64_t TakeNumber();

  Spill spill_;
  Progress& progress_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t read_ = 0;  // bytes of the spill read into the buffer so far
  std::string_view line_;
  std::uint64_t count_ = 0;
};

}  // namespace morvak
