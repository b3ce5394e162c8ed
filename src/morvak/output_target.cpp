/*
 * Sets up the output in the constructor, lets the caller write through fd(), and finishes in
 * Commit, which names, closes and renames the temporary file in that order and stops at the first
 * step that fails. Without a Commit the destructor only closes the descriptor; the recorded paths
 * stay recorded.
 */
#include "morvak/output_target.h"

#include <cerrno>

#include "morvak/failure.h"
#include "platform/path_resolver.h"
#include "platform/posix_file.h"

namespace talverin::morvak {
namespace {

constexpr char kTempStem[] = ".morvak-";

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives "".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares identities, not spelling, so two paths to one file match; false when either identity
// cannot be had.
bool SameFile(const std::string& a, const std::string& b) {
  platform::FileIdentity first;
  platform::FileIdentity second;
  return platform::IdentityOfPath(a, first) && platform::IdentityOfPath(b, second) && first == second;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& name, const std::string& input_path) : display_name_(name) {
  const platform::ResolvedName resolved = platform::ResolveName(name);
  if (resolved.directory_missing) FailOnFile("cannot create", display_name_, ENOENT);
  path_ = resolved.path;
  directory_ = DirectoryOf(path_);
  if (resolved.exists && !SameFile(path_, input_path)) {
    old_output_ = platform::AddCleanupPath(path_);
    if (old_output_ == platform::kNoCleanupSlot) FailOnFile("cannot create", display_name_, ENAMETOOLONG);
    // A removal that fails leaves the file to the rename, which replaces it or reports why not.
    platform::RemoveFile(path_);
  }
  // Made in the output's own directory because a rename cannot cross file systems.
  temp_ = platform::CreateOutputFile(directory_, kTempStem);
  if (temp_.fd < 0) FailOnFile("cannot create", display_name_, temp_.error);
}

OutputTarget::~OutputTarget() {
  if (temp_.fd >= 0) platform::CloseFile(temp_.fd);
}

void OutputTarget::Commit() {
  const platform::SystemError name_error = platform::GiveTempName(temp_, directory_, kTempStem);
  if (name_error != 0) FailOnFile("cannot replace", display_name_, name_error);
  // Closed before the rename, so that a write error reported only at close keeps the file from
  // taking the output's name.
  const platform::SystemError close_error = platform::CloseFile(temp_.fd);
  // Cleared even when the close failed, so the destructor does not close the same number twice.
  temp_.fd = -1;
  if (close_error != 0) FailOnFile("cannot write", display_name_, close_error);
  // A signal between the rename and forgetting the paths would remove the finished output.
  platform::CleanupSignalsBlocked blocked;
  const platform::SystemError rename_error = platform::RenameFile(temp_.path, path_);
  if (rename_error != 0) FailOnFile("cannot replace", display_name_, rename_error);
  platform::DropCleanupPath(temp_.cleanup);
  platform::DropCleanupPath(old_output_);
}

}  // namespace talverin::morvak
