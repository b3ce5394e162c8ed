/*
 * Gives standard input as an InputFile, either directly on a duplicated descriptor or through a
 * spooled copy. OpenStandardInput first takes the direct form and keeps it if offsets work on it;
 * otherwise it drains it into the spool file, rewinds that and returns it.
 */
#include "morvak/planning/standard_input.h"

#include <vector>

#include "base/platform/file_size.h"
#include "base/platform/file_status.h"
#include "base/platform/posix_file.h"
#include "base/platform/standard_streams.h"
#include "base/platform/system_text.h"
#include "base/platform/temp_files.h"
#include "morvak/common/failure.h"
#include "morvak/common/standard_stream.h"

namespace morvak {
namespace {

// Offsets count from the start of the file, so a position past 0 would bring back bytes already
// consumed before the sort.
bool ReadableByOffsets(int fd) { return platform::RegularFileSize(fd) && platform::ReadPosition(fd) == 0; }

}  // namespace

std::unique_ptr<InputFile> StandardInputAsItComes(Progress& progress) {
  const std::string name(kStandardStream);
  // InputFile closes what it adopts, so it gets a duplicate and standard input itself stays open.
  // The two share one read position.
  const platform::OpenResult opened = platform::DuplicateDescriptor(platform::kStandardInput);
  if (opened.fd < 0) FailOnFile("cannot open", name, opened.error);
  return InputFile::Adopt(opened.fd, name, progress);
}

std::unique_ptr<InputFile> OpenStandardInput(const std::string& spool_directory, std::size_t buffer_size,
                                             Progress& progress) {
  std::unique_ptr<InputFile> standard = StandardInputAsItComes(progress);
  if (ReadableByOffsets(standard->fd())) return standard;

  // Only for messages; the file is created with the directory as given.
  const std::string directory = spool_directory.empty() ? "." : spool_directory;
  const platform::OpenResult spool = platform::CreateNamelessFile(spool_directory);
  if (spool.fd < 0) FailOnFile("cannot create temporary file in", directory, spool.error);
  // Adopted before the copy starts, so a failure on the way closes the spool file.
  std::unique_ptr<InputFile> spooled = InputFile::Adopt(spool.fd, std::string(kStandardStream), progress);
  // The copy is a pass of its own, of a size not known in advance.
  progress.StartReading(std::nullopt);
  std::vector<char> buffer(buffer_size);
  while (const std::size_t got = standard->ReadBlock(buffer.data(), buffer.size())) {
    const platform::WriteResult written = platform::WriteAll(spool.fd, buffer.data(), got);
    if (written.error != 0) FailOnFile("cannot write temporary file in", directory, written.error);
  }
  // Writing left the position at the end, where ReadBlock would find nothing.
  const platform::SystemError rewind_error = platform::RewindFile(spool.fd);
  if (rewind_error != 0) FailOnFile("cannot read temporary file in", directory, rewind_error);
  return spooled;
}

}  // namespace morvak
