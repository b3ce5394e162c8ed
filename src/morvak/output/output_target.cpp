/*
 * Settles at construction where the sorted bytes go, and makes them final in Commit. The
 * constructor takes one of two ways: a descriptor written in order, or a temporary file that is
 * renamed later. The choice is kept in path_, left empty for the first way, and Commit goes by
 * that alone. In both ways the caller writes to temp_.fd, which Commit closes, or the destructor
 * when Commit did not get that far.
 */
#include "morvak/output/output_target.h"

#include <cerrno>
#include <cstdlib>

#include "base/platform/cleanup_signals.h"
#include "base/platform/file_status.h"
#include "base/platform/path_resolver.h"
#include "base/platform/posix_file.h"
#include "base/platform/standard_streams.h"
#include "morvak/common/failure.h"
#include "morvak/common/standard_stream.h"

namespace morvak {
namespace {

constexpr char kTempStem[] = ".morvak-";
constexpr char kSystemTempDirectory[] = "/tmp";

// "a/b" gives "a" and "b" gives "", the current directory. "/b" gives "/", as cutting at slash 0
// would leave "" and turn the root into the current directory.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A TMPDIR set to nothing counts as unset, since an empty spill directory would mean the current
// one.
std::string SystemTempDirectory() {
  const char* const configured = std::getenv("TMPDIR");
  return configured != nullptr && *configured != '\0' ? configured : kSystemTempDirectory;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& name) : display_name_(name) {
  if (name == kStandardStream) {
    WriteInOrder(platform::DuplicateDescriptor(platform::kStandardOutput));
    return;
  }
  const platform::ResolvedName resolved = platform::ResolveName(name);
  if (resolved.directory_missing) FailOnFile("cannot create", display_name_, ENOENT);
  if (const std::optional<int> descriptor = platform::DescriptorNamedBy(resolved.path)) {
    // A duplicate is taken so that closing temp_.fd leaves the process's own descriptor open.
    WriteInOrder(platform::DuplicateDescriptor(*descriptor));
    return;
  }
  const platform::FileStatus status = platform::StatusOf(resolved.path);
  if (status.kind == platform::FileKind::kDirectory) FailOnFile("cannot create", display_name_, EISDIR);
  if (status.kind == platform::FileKind::kOther) {
    WriteInOrder(platform::OpenExistingForWriting(resolved.path));
    return;
  }
  // Through a symbolic link, the file made or replaced is the one the link leads to; the link
  // stays.
  path_ = platform::FinalPathOf(resolved.path);
  if (status.kind == platform::FileKind::kRegular) RefuseUnlessWritable();
  directory_ = DirectoryOf(path_);
  // Taken from the name before FinalPathOf, so spills need not share a directory with the
  // temporary file.
  spill_directory_ = DirectoryOf(resolved.path);
  temp_ = platform::CreateOutputFile(directory_, kTempStem);
  if (temp_.fd < 0) FailOnFile("cannot create", display_name_, temp_.error);
  writeback_.emplace(temp_.fd);
}

OutputTarget::~OutputTarget() {
  writeback_.reset();
  if (temp_.fd >= 0) platform::CloseFile(temp_.fd);
}

void OutputTarget::WriteInOrder(const platform::OpenResult& opened) {
  if (opened.fd < 0) FailOnFile("cannot create", display_name_, opened.error);
  temp_.fd = opened.fd;
  spill_directory_ = SystemTempDirectory();
}

// Renaming over a file needs only the directory's leave: a file the caller may not write (its
// own, made read-only, or another user's) is not replaced.
void OutputTarget::RefuseUnlessWritable() const {
  const platform::SystemError error = platform::WriteAccessTo(path_);
  if (error != 0) FailOnFile("cannot replace", display_name_, error);
}

void OutputTarget::Commit() {
  const bool replacing = !path_.empty();
  if (replacing) {
    // Looked at again, as the old file may have appeared, gone or changed since the constructor
    // ran.
    const platform::FileStatus old = platform::StatusOf(path_);
    if (old.kind == platform::FileKind::kRegular) {
      RefuseUnlessWritable();
      platform::TakeOwnerAndPermissions(temp_.fd, old);
    }
    const platform::SystemError name_error = platform::GiveTempName(temp_, directory_, kTempStem);
    if (name_error != 0) FailOnFile("cannot replace", display_name_, name_error);
  }
  writeback_.reset();
  const platform::SystemError close_error = platform::CloseFile(temp_.fd);
  // Forgotten before the error is looked at: FailOnFile throws, and the destructor would otherwise
  // close the same number again.
  temp_.fd = -1;
  if (close_error != 0) FailOnFile("cannot write", display_name_, close_error);
  if (!replacing) return;
  // A signal between the rename and forgetting the temporary name would remove the output.
  platform::CleanupSignalsBlocked blocked;
  const platform::SystemError rename_error = platform::RenameFile(temp_.path, path_);
  if (rename_error != 0) FailOnFile("cannot replace", display_name_, rename_error);
  // Reached only once the rename has succeeded; after a failed one the temporary name stays
  // recorded for removal.
  platform::DropCleanupPath(temp_.cleanup);
}

}  // namespace morvak
