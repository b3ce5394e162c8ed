// The run-wide registry of open text line files. A file added here is owned by the registry
// and stays where it is, so a reference to it stays valid, until it is removed, which destroys
// it, or until TakeAll hands every file still open to the caller at the run's end. The
// registry knows files only by their identity on disk; it neither reads, writes nor closes.
#pragma once

#include <memory>
#include <vector>

#include "base/platform/posix_file.h"

namespace talverin {

class TextLineFile;

namespace open_files {

// Takes `file` into the registry and returns it.
TextLineFile& Add(std::unique_ptr<TextLineFile> file);
// Takes `file` out of the registry and destroys it. REQUIRES: `file` was added.
void Remove(const TextLineFile* file);
// The open file with this identity, or nullptr.
const TextLineFile* Find(const platform::FileIdentity& identity);
// Every file still open, the registry left empty.
std::vector<std::unique_ptr<TextLineFile>> TakeAll();

}  // namespace open_files
}  // namespace talverin
