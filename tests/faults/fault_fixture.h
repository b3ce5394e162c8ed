// Tools for runs of the built programs that something goes wrong under: a program started in
// the background so a test can act while it runs, waiting with a generous timeout for a
// condition on the file system, FIFOs, a stand-in sort command that holds a run at its sort
// step, and a small private file system of a given size and number of entries.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console_lines.h"
#include "test_support.h"

namespace talverin::tests {

// A program running in the background with standard output and standard error in files.
// Killed and reaped by the destructor if the test has not waited for it.
class Background {
 public:
  Background(const std::string& program, const RunOptions& options);
  ~Background();
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;

  pid_t pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits for the end; `usage` receives the program's own resource use.
  RunResult Wait(rusage* usage = nullptr);

 private:
  TempDir capture_;
  pid_t pid_ = -1;
};

// Polls every few milliseconds until `condition` holds; false after `seconds`.
bool Eventually(const std::function<bool()>& condition, int seconds = 60);

// The size of a file, or nothing when it does not exist.
std::optional<long long> SizeOf(const std::string& path);

void MakeFifo(const std::string& path);
// Opens a FIFO for writing once a reader has it open; -1 when none came within the timeout.
int OpenFifoForWriting(const std::string& path);
// Writes everything (the FIFO's reader may take it in pieces); false when the reader left.
bool WriteAllTo(int fd, const std::string& bytes);

// Makes this process the reaper of orphaned descendants, so a sort command left behind by a
// killed talverin can be waited for.
void AdoptOrphans();
// Waits for a descendant adopted by AdoptOrphans.
int WaitForAdopted(pid_t pid);

// A stand-in sort command, written as `bin`/morvak, that holds the FIFO `bin`/release open,
// tells its process number, waits until a line comes through the FIFO, and then writes
// `bin`/sorted to its second argument; started again meanwhile, it writes that at once. However the test ends, it is let go and waited for, or
// killed, so it never outlives the test.
class HeldSort {
 public:
  explicit HeldSort(const std::string& bin);
  ~HeldSort();
  HeldSort(const HeldSort&) = delete;
  HeldSort& operator=(const HeldSort&) = delete;

  // Waits until it holds the FIFO and has told its number.
  bool Started();
  pid_t pid() const { return pid_; }
  // Lets it go on; then, when this process adopted it (AdoptOrphans), waits for its end and
  // gives its status.
  int Release();

 private:
  std::string fifo_;
  std::string pid_file_;
  pid_t pid_ = -1;
};

// A tmpfs of `bytes` bytes and `entries` inodes (the root directory takes one) at `path`,
// mounted in a mount namespace of this test process alone, so nothing of it outlives the test.
// Without root a user namespace is tried; `available()` is false when neither works.
class SmallFileSystem {
 public:
  SmallFileSystem(std::size_t bytes, std::size_t entries);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool available() const { return mounted_; }
  const std::string& path() const { return path_; }
  std::string why_unavailable() const { return why_; }

 private:
  TempDir root_;
  std::string path_ = root_ / "fs";
  bool mounted_ = false;
  std::string why_;
};

// Files below `directory` that are not in `expected`, for spotting temporary files left over.
std::vector<std::string> Unexpected(const std::string& directory, const std::vector<std::string>& expected);

}  // namespace talverin::tests

namespace talverin::tests {

// What a complete run makes of a text, by the reference models: the unsorted word file, the
// sorted word file and the word list.
struct RunFiles {
  std::string unsorted;
  std::string sorted;
  std::string word_list;
};
RunFiles ModelRun(const std::string& text);

// A distinct word of letters only for every number: a, b, ..., z, ba, bb, ...
std::string WordFor(std::size_t number, std::size_t letters = 4);

// True when `part` is `whole` cut after a whole number of pieces of `piece` bytes, short of its
// end: what a file being written holds when its writer stopped before writing the last chunk,
// or when a file system took whole pages of a write and no more.
::testing::AssertionResult IsCutAfterWholePieces(const std::string& part, const std::string& whole, std::size_t piece);

}  // namespace talverin::tests

namespace talverin::tests {

// A directory first on PATH whose morvak is the built one, so no other installed copy is met.
class RealSort {
 public:
  // The built morvak, or another program of the same code (one a library can be preloaded into).
  explicit RealSort(const std::string& morvak = MorvakBinary());
  const std::string& bin() const { return bin_; }
  RunOptions In(const std::string& work, std::vector<std::string> arguments, RunOptions options = {}) const;

 private:
  TempDir root_;
  std::string bin_ = root_ / "bin";
};

}  // namespace talverin::tests
