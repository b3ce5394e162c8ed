#include "talverin/files/text_line_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/lines/line_ends.h"
#include "base/platform/file_size.h"
#include "base/platform/file_status.h"
#include "base/platform/path_resolver.h"
#include "base/platform/system_text.h"
#include "base/text/shown_text.h"
#include "talverin/files/errno_mapping.h"
#include "talverin/files/line_search.h"
#include "talverin/files/name_check.h"
#include "talverin/files/open_files.h"

namespace talverin {
namespace {

TextLineFile& Register(int fd, TextStore* store, const FileOperations& operations) {
  platform::FileIdentity identity;
  platform::IdentityOf(fd, identity);
  return open_files::Add(std::make_unique<TextLineFile>(fd, store, identity, operations));
}

// Explanations of the failures below, made only when one happens.
std::string SystemCause(std::string_view action, const std::string& path, platform::SystemError error) {
  return std::string(action) + " " + text::PathShown(platform::AbsolutePath(path)) + ": " + platform::SystemErrorText(error);
}

// Descriptors that hold the locks of the run, closed on exec, so the sort command gets none.
std::vector<int>& HeldLocks() {
  static std::vector<int> descriptors;
  return descriptors;
}

// Locks the file of `fd`, not yet emptied, and keeps a second descriptor of it, so that the
// lock outlives the file's Close. A lock held elsewhere closes `fd` and ends the run, the file
// untouched. A file system that cannot lock at all gives no lock and the run goes on, as it
// would have without one.
void HoldLock(int fd, const std::string& path, Operation operation) {
  const platform::SystemError error = platform::LockExclusively(fd);
  if (error == EAGAIN || error == EACCES) {
    platform::CloseFile(fd);
    Fail(ErrorNumber::kPermissionDenied, operation,
         "cannot lock " + text::PathShown(platform::AbsolutePath(path)) +
             ": another process holds a lock on it, as another run with the same base name does");
  }
  if (error != 0) return;
  const platform::OpenResult holder = platform::DuplicateDescriptor(fd);
  if (holder.fd < 0) {
    platform::CloseFile(fd);
    Fail(ErrorNumberFor(FileOperation::kOpenForWriting, holder.error), operation,
         SystemCause("cannot lock", path, holder.error));
  }
  HeldLocks().push_back(holder.fd);
}

// A FIFO, socket or device cannot be taken over and emptied; it is refused as a directory is,
// before anything waits on it or is written to it.
[[noreturn]] void FailOnSpecialFile(const std::string& path, Operation operation) {
  Fail(ErrorNumber::kPathFileAccessError, operation,
       "cannot create " + text::PathShown(platform::AbsolutePath(path)) + ": it is " + platform::KindOfFile(path) +
           ", not a regular file");
}

std::string MissingDirectory(std::string_view action, std::string_view name) {
  return std::string(action) + " " + text::Quoted(name) + ": a directory in its name does not exist";
}

// A file to be read that cannot be opened, named as it was looked for on disk; and first as
// the user typed it, when that names another path (missing.txt, looked for as MISSING.TXT).
std::string CannotOpen(std::string_view as_typed, const std::string& path, platform::SystemError error) {
  if (as_typed.empty() || platform::AbsolutePath(as_typed) == platform::AbsolutePath(path)) {
    return SystemCause("cannot open", path, error);
  }
  return "cannot open " + text::Quoted(as_typed) + ": looked for " + text::PathShown(platform::AbsolutePath(path)) + ": " +
         platform::SystemErrorText(error);
}

}  // namespace

TextLineFile::TextLineFile(int fd, TextStore* store, platform::FileIdentity identity, const FileOperations& operations)
    : fd_(fd),
      store_(store),
      writing_(store == nullptr),
      identity_(identity),
      operations_(operations),
      reader_(reader_source_, writing_ ? 0 : kBlockSize, &reader_source_),
      // Not cleared: the pages of a block that a small file never fills are never touched.
      out_block_(writing_ ? new char[kBlockSize + kWritePadding] : nullptr) {}

TextLineFile::~TextLineFile() {
  emptying_.Settle();
  writeback_.Stop();
  if (fd_ >= 0) platform::CloseFile(fd_);
}

TextLineFile& TextLineFile::OpenForReading(TextStore& store, std::string_view name, const FileOperations& operations,
                                           std::string_view as_typed) {
  const Operation open = operations.open;
  CheckName(name, open);
  const platform::ResolvedName resolved = platform::ResolveName(name);
  if (resolved.directory_missing) {
    Fail(ErrorNumber::kPathNotFound, open, MissingDirectory("cannot open", as_typed.empty() ? name : as_typed));
  }
  const platform::OpenResult opened = platform::OpenExistingForReading(resolved.path);
  if (opened.error != 0) {
    Fail(ErrorNumberFor(FileOperation::kOpenForReading, opened.error), open,
         CannotOpen(as_typed, resolved.path, opened.error));
  }
  TextLineFile& file = Register(opened.fd, &store, operations);
  file.path_ = resolved.path;
  return file;
}

TextLineFile& TextLineFile::OpenForWriting(std::string_view name, const FileOperations& operations, Emptying emptying) {
  return OpenWriting(name, Lock::kNone, operations, emptying);
}

TextLineFile& TextLineFile::OpenForWritingLocked(std::string_view name, const FileOperations& operations,
                                                 Emptying emptying) {
  return OpenWriting(name, Lock::kHeldToTheEnd, operations, emptying);
}

TextLineFile& TextLineFile::OpenWriting(std::string_view name, Lock lock, const FileOperations& operations,
                                        Emptying emptying) {
  const Operation open = operations.open;
  CheckName(name, open);
  const platform::ResolvedName resolved = platform::ResolveName(name);
  if (resolved.directory_missing) Fail(ErrorNumber::kPathNotFound, open, MissingDirectory("cannot create", name));
  platform::FileIdentity existing;
  if (resolved.exists && platform::IdentityOfPath(resolved.path, existing) && FindOpen(existing) != nullptr) {
    Fail(ErrorNumber::kFileAlreadyOpen, open,
         "cannot create " + text::PathShown(platform::AbsolutePath(resolved.path)) + ": the run has it open already");
  }
  const platform::OpenResult opened = platform::OpenRegularForWriting(resolved.path);
  if (opened.not_regular) FailOnSpecialFile(resolved.path, open);
  if (opened.error != 0) {
    // With the directories resolved, a missing entry means a link into nowhere.
    Fail(ErrorNumberFor(FileOperation::kOpenForWriting, opened.error, true), open,
         SystemCause("cannot create", resolved.path, opened.error));
  }
  if (lock == Lock::kHeldToTheEnd) HoldLock(opened.fd, resolved.path, open);
  const bool beside = emptying == Emptying::kBesideFirstBlock && platform::RegularFileSize(opened.fd).value_or(0) > 0;
  if (!beside) {
    if (const platform::SystemError error = platform::EmptyFile(opened.fd); error != 0) {
      platform::CloseFile(opened.fd);
      Fail(ErrorNumberFor(FileOperation::kOpenForWriting, error), open,
           SystemCause("cannot empty", resolved.path, error));
    }
  }
  TextLineFile& file = Register(opened.fd, nullptr, operations);
  file.path_ = resolved.path;
  if (beside) file.emptying_.Begin(opened.fd);
  return file;
}

void TextLineFile::RefuseSpecialFile(std::string_view name, Operation operation) {
  const platform::ResolvedName resolved = platform::ResolveName(name);
  if (resolved.exists && !resolved.directory_missing && platform::StatusOf(resolved.path).kind == platform::FileKind::kOther) {
    FailOnSpecialFile(resolved.path, operation);
  }
}

const TextLineFile* TextLineFile::FindOpen(const platform::FileIdentity& identity) {
  return open_files::Find(identity);
}

std::size_t TextLineFile::ReaderSource::ReadBlock(char* buffer, std::size_t capacity) {
  const platform::ReadResult result = platform::ReadSome(file_.fd_, buffer, capacity);
  if (result.error != 0) {
    Fail(ErrorNumberFor(FileOperation::kRead, result.error), file_.operations_.lines,
         SystemCause("cannot read", file_.path_, result.error));
  }
  return result.count;
}

void TextLineFile::ReaderSource::LineGrew(std::size_t length) {
  if (length > kMaxLineLength) Fail(ErrorNumber::kIllegalFunctionCall, file_.operations_.lines, LongLineCause(file_.fd_, file_.path_, kMaxLineLength));
  file_.line_charge_.Hold(length, file_.operations_.lines);
}

void TextLineFile::WriteLineAcrossBlocks(std::string_view text) {
  Append(text);
  Append(lines::kLineEnd);
}

void TextLineFile::Append(std::string_view bytes) {
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    if (out_filled_ == kBlockSize) HandOverBlock();
    const std::size_t count = std::min(kBlockSize - out_filled_, bytes.size() - taken);
    std::memcpy(out_block_.get() + out_filled_, bytes.data() + taken, count);
    out_filled_ += count;
    taken += count;
  }
}

// A write the system cuts short or refuses closes the file at once, holding what the system
// took; the rest is dropped and never written again. A file that could not be emptied is
// closed with nothing written.
void TextLineFile::HandOverBlock() {
  const std::size_t handed_over = std::exchange(out_filled_, 0);
  if (const platform::SystemError error = emptying_.Settle(); error != 0) FailHandOver("cannot empty", error);
  const platform::SystemError error = platform::WriteAll(fd_, out_block_.get(), handed_over).error;
  if (error != 0) FailHandOver("cannot write", error);
  writeback_.Wrote(handed_over);
}

void TextLineFile::FailHandOver(std::string_view action, platform::SystemError error) {
  writeback_.Stop();
  platform::CloseFile(fd_);
  fd_ = -1;
  Fail(ErrorNumberFor(FileOperation::kWriteOrClose, error), operations_.lines, SystemCause(action, path_, error));
}

TextLineFile::CloseErrors TextLineFile::HandOverAndClose() {
  CloseErrors errors;
  if (fd_ < 0) return errors;
  errors.emptying = emptying_.Settle();
  if (writing_ && out_filled_ > 0 && errors.emptying == 0) {
    errors.hand_over = platform::WriteAll(fd_, out_block_.get(), out_filled_).error;
    out_filled_ = 0;
  }
  writeback_.Stop();
  errors.close = platform::CloseFile(fd_);
  fd_ = -1;
  return errors;
}

// A file read to its end has given every byte it had, so a close that fails then loses
// nothing: the run goes on with what it read, which is complete. Any other failed close is the
// run's end: a written file may not hold what was written to it.
void TextLineFile::Close() {
  const CloseErrors errors = HandOverAndClose();
  const bool read_whole = !writing_ && reader_.DataEnded();
  const FileOperation operation = writing_ ? FileOperation::kWriteOrClose : FileOperation::kRead;
  const std::string path = path_;
  const Operation close = operations_.close;
  open_files::Remove(this);  // destroys this file
  if (errors.emptying != 0) {
    Fail(ErrorNumberFor(operation, errors.emptying), close, SystemCause("cannot empty", path, errors.emptying));
  }
  if (errors.hand_over != 0) {
    Fail(ErrorNumberFor(operation, errors.hand_over), close, SystemCause("cannot write", path, errors.hand_over));
  }
  if (errors.close != 0 && !read_whole) {
    Fail(ErrorNumberFor(operation, errors.close), close, SystemCause("cannot close", path, errors.close));
  }
}

std::uint64_t TextLineFile::NumberOfFirstLine(const std::function<bool(std::string_view)>& matches) const {
  return talverin::NumberOfFirstLine(fd_, matches);
}

std::optional<std::uint64_t> TextLineFile::RegularSize() const { return platform::RegularFileSize(fd_); }

bool TextLineFile::ReadAt(char* buffer, std::size_t count, std::uint64_t offset) const {
  std::size_t taken = 0;
  while (taken < count) {
    const platform::ReadResult result = platform::ReadSomeAt(fd_, buffer + taken, count - taken, offset + taken);
    if (result.error != 0 || result.count == 0) return false;
    taken += result.count;
  }
  return true;
}

void TextLineFile::ContinueAt(std::uint64_t offset) {
  const platform::SystemError error = platform::SetPosition(fd_, offset);
  if (error != 0) {
    Fail(ErrorNumberFor(FileOperation::kRead, error), operations_.lines, SystemCause("cannot read", path_, error));
  }
  reader_.Restart();
}

std::string TextLineFile::PastEnd() const {
  return "cannot read a line of " + text::PathShown(platform::AbsolutePath(path_)) + ": every line has been read";
}

void TextLineFile::CloseAll() {
  for (const auto& file : open_files::TakeAll()) file->HandOverAndClose();
  for (const int descriptor : HeldLocks()) platform::CloseFile(descriptor);
  HeldLocks().clear();
}

}  // namespace talverin
