// The output of a sort: written to a temporary file beside it and renamed into place only when
// complete. From the moment it is set up, both the temporary file and any old output are
// recorded for removal should the run fail or be stopped (never the old output when it is the
// input itself, which must never be lost). An old output that is not the input would be
// removed on failure and replaced on success, so it is removed at once: a rename over an
// existing file makes the file system start writing the new output to disk there and then,
// which the rename into a free name does not. Commit makes the new output final.
#pragma once

#include <string>

#include "platform/cleanup_signals.h"
#include "platform/temp_files.h"

namespace talverin::morvak {

class OutputTarget {
 public:
  // `input_path` is the resolved name of the input, to tell whether the output is that file.
  OutputTarget(const std::string& name, const std::string& input_path);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  int fd() const { return temp_.fd; }
  const std::string& display_name() const { return display_name_; }
  // The directory the output is in, "" for the current one.
  const std::string& directory() const { return directory_; }
  // Closes the temporary file and renames it over the output. REQUIRES: everything written.
  void Commit();

 private:
  std::string display_name_;
  std::string path_;
  std::string directory_;
  platform::NamedTempFile temp_;
  platform::CleanupSlot old_output_ = platform::kNoCleanupSlot;
};

}  // namespace talverin::morvak
