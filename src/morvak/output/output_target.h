// The output of a sort. A regular OUTPUT, or one that does not exist yet, is written to a
// temporary file in the directory of the file it leads to and renamed over that file only when
// complete, taking the old file's owner and permission bits; until then the old file stays as
// it was, and a failure or a signal leaves nothing new behind (main removes what was recorded).
// A regular OUTPUT the caller may not write is never replaced: that fails at setting up, or at
// the end when it became so meanwhile.
// Standard output ("-"), and an OUTPUT that exists and is not a regular file (a FIFO, a device,
// a terminal, or one of the process's own descriptors as /dev/stdout names it), is written in
// order, never removed or renamed over. Setting up fails at once when the output cannot be
// made there. The bytes of a temporary file are sent on their way to the disk as it grows
// (writeback_ahead.h), so that the rename over a large old file finds little left to flush.
#pragma once

#include <optional>
#include <string>

#include "base/platform/temp_files.h"
#include "base/platform/writeback_ahead.h"

namespace morvak {

class OutputTarget {
 public:
  explicit OutputTarget(const std::string& name);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  int fd() const { return temp_.fd; }
  const std::string& display_name() const { return display_name_; }
  // To be told of every byte written to fd(); null for an output written in order.
  platform::WritebackAhead* writeback() { return writeback_ ? &*writeback_ : nullptr; }
  // Where spills go by default: the output's directory ("" for the current one), or
  // the system's temporary directory for an output written in order.
  const std::string& spill_directory() const { return spill_directory_; }
  // Makes the output final: closes it and, unless it is written in order, renames it over the
  // old file. REQUIRES: everything written.
  void Commit();

 private:
  void WriteInOrder(const platform::OpenResult& opened);
  void RefuseUnlessWritable() const;

  std::string display_name_;
  std::string path_;  // the file to replace; empty for an output written in order
  std::string directory_;
  std::string spill_directory_;
  platform::NamedTempFile temp_;  // for an output written in order, only its descriptor
  std::optional<platform::WritebackAhead> writeback_;  // stopped before temp_ is closed
};

}  // namespace morvak
