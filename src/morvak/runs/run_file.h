// Runs: distinct lines in byte order, each with its count. Runs are written one after another
// into a spill file, a nameless scratch file that vanishes with its descriptor; a run is a
// stretch of it and holds no descriptor of its own, so a sort holds as many descriptors as it
// has spill files, however many runs it writes and merges at once. A record is the line's
// length and its count as base-128 numbers, then the line's bytes. Write a run through
// RunWriter, then read it back once through RunReader, which counts what it reads in the
// sort's progress. Failures throw, naming the spill file's directory.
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

// A stretch of a spill file that holds one run.
struct Run {
  SpillFile* file = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

class SpillFile {
 public:
  explicit SpillFile(const std::string& directory);
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  int fd() const { return fd_; }
  // The directory the file is in, which failures name.
  const std::string& directory() const { return directory_; }
  // Gives the disk space of a run that has been merged back to the file system, where the
  // file system can take back part of a file.
  void Release(const Run& run);

 private:
  friend class RunWriter;

  int fd_ = -1;
  std::string directory_;
  std::uint64_t end_ = 0;  // the bytes of the runs written, where the next run starts
};

// Writes one run at the end of a spill file. Only one writer at a time may write to a file.
class RunWriter final : public LineSink {
 public:
  RunWriter(SpillFile& file, std::size_t buffer_size);

  void Take(std::string_view line, std::uint64_t count) override;
  // Writes what is buffered and gives the run written.
  Run Finish();

 private:
  SpillFile& file_;
  FileWriter writer_;
  std::uint64_t size_ = 0;
};

class RunReader {
 public:
  RunReader(const Run& run, std::size_t buffer_size, Progress& progress);

  // Steps to the next record; false at the end of the run.
  bool Next();
  // The current record, valid until the next call of Next.
  std::string_view line() const { return line_; }
  std::uint64_t count() const { return count_; }

 private:
  bool Ensure(std::size_t size);
  std::uint64_t TakeNumber();

  Run run_;
  Progress& progress_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t read_ = 0;  // bytes of the run read into the buffer so far
  std::string_view line_;
  std::uint64_t count_ = 0;
};

}  // namespace morvak
