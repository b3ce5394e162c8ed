// A run: distinct lines in byte order, each with its count, in a nameless scratch file that
// vanishes with its descriptor. A record is the line's length and its count as base-128
// numbers, then the line's bytes. Write a run through RunWriter, then read it back once
// through RunReader, which counts what it reads in the sort's progress. Failures throw, naming
// the run's directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morvak/file_writer.h"
#include "morvak/line_sink.h"
#include "morvak/progress.h"

namespace talverin::morvak {

class RunFile {
 public:
  explicit RunFile(const std::string& directory);
  ~RunFile();
  RunFile(const RunFile&) = delete;
  RunFile& operator=(const RunFile&) = delete;

  int fd() const { return fd_; }
  // The directory the run is in, which failures name.
  const std::string& directory() const { return directory_; }
  // The run's bytes, known once its writer has finished.
  std::uint64_t size() const { return size_; }

 private:
  friend class RunWriter;

  int fd_ = -1;
  std::string directory_;
  std::uint64_t size_ = 0;
};

class RunWriter final : public LineSink {
 public:
  RunWriter(RunFile& run, std::size_t buffer_size);

  void Take(std::string_view line, std::uint64_t count) override;
  // Writes what is buffered and makes the run ready to be read from its start.
  void Finish();

 private:
  RunFile& run_;
  FileWriter writer_;
  std::uint64_t size_ = 0;
};

class RunReader {
 public:
  RunReader(RunFile& run, std::size_t buffer_size, Progress& progress);

  // Steps to the next record; false at the end of the run.
  bool Next();
  // The current record, valid until the next call of Next.
  std::string_view line() const { return line_; }
  std::uint64_t count() const { return count_; }

 private:
  bool Ensure(std::size_t size);
  std::uint64_t TakeNumber();

  RunFile& run_;
  Progress& progress_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool file_ended_ = false;
  std::string_view line_;
  std::uint64_t count_ = 0;
};

}  // namespace talverin::morvak
