// A hold on the file a name leads to, taken without opening it for reading or writing (an
// O_PATH descriptor): it needs no permission on the file, never waits on a FIFO and never
// opens a device. While the file is held it stays in being when another process renames a new
// file over its name, so that rename costs no more than a rename: the old file's blocks are
// freed when the hold is let go, which a caller with other work to do may leave to a quiet
// thread beside it. Calls report nothing and never throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "base/platform/posix_file.h"

namespace platform {

class HeldFile {
 public:
  HeldFile() = default;
  // Holds the file `path` leads to, links followed; holds nothing where stat would find
  // nothing (a missing file, a dangling link, a directory that cannot be searched).
  static HeldFile Take(const std::string& path);
  ~HeldFile() { Release(); }
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // The file's stamp when the hold was taken; nothing when nothing is held.
  const std::optional<FileStamp>& stamp() const { return stamp_; }
  // Lets go at once, or waits until a letting go under way has ended.
  void Release();
  // Lets go on a quiet thread when the file held at least `threshold` bytes, else at once;
  // Release or the destructor waits for it.
  void ReleaseBeside(std::uint64_t threshold);

 private:
  int fd_ = -1;
  std::optional<FileStamp> stamp_;
  std::jthread releasing_;
};

}  // namespace platform
