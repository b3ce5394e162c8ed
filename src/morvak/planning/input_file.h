// A file being sorted, opened for reading (or taken over open) and handed to the line reader
// block by block, each block counted in the sort's progress. A failing open or read throws a
// Failure that names the file as the user gave it. In the LF format the blocks come with NUL
// escaped (low_byte_escape.h); ReadAt gives the file's own bytes. A regular file may also be
// mapped read-only, so that the bytes of its lines can be kept where they lie.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morvak/common/low_byte_escape.h"
#include "morvak/common/progress.h"

#include "base/lines/line_ends.h"
#include "base/lines/line_reader.h"
#include "base/platform/mapped_file.h"
#include "base/platform/posix_file.h"

namespace morvak {

class InputFile final : public lines::BlockSource {
 public:
  InputFile(const std::string& path, std::string display_name, Progress& progress);
  // Takes over a descriptor open for reading, which it closes.
  static std::unique_ptr<InputFile> Adopt(int fd, std::string display_name, Progress& progress);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::size_t ReadBlock(char* buffer, std::size_t capacity) override;
  // Reads at `offset` without moving the position ReadBlock reads from and without counting
  // progress; safe to call from several threads at once.
  std::size_t ReadAt(char* buffer, std::size_t capacity, std::uint64_t offset) const;
  const platform::FileIdentity& identity() const { return identity_; }
  // The bytes reading will give, when the file is one that knows (a regular file).
  std::optional<std::uint64_t> size() const;
  int fd() const { return fd_; }
  // How the file's lines end: the CR format unless set.
  void SetLineFormat(lines::LineFormat format) { line_format_ = format; }
  lines::LineFormat line_format() const { return line_format_; }
  // In the CR format: whether the bytes ReadBlock gave held LFs but no CR at all, as a text
  // whose lines end in LF does, which then reads as one line.
  bool HeldLineFeedsButNoCarriageReturn() const { return held_line_feed_ && !held_carriage_return_; }
  // Maps the file's first `size` bytes read-only, for as long as the file is open; when that
  // fails, nothing is mapped and the file is read as before. Should another process cut the
  // file short while it is mapped, a read of the lost bytes ends the run at once: the
  // temporary files removed, a message naming the file, `exit_status`. REQUIRES: size > 0.
  void MapReadOnly(std::uint64_t size, int exit_status);
  // Gives up the mapping; the file is read as before.
  void Unmap() { mapping_.reset(); }
  // The mapped bytes; empty when the file is not mapped.
  std::string_view mapped() const {
    return mapping_ && mapping_->mapped() ? std::string_view(mapping_->bytes(), mapping_->size()) : std::string_view();
  }

 private:
  InputFile(int fd, std::string display_name, Progress& progress);

  int fd_ = -1;
  std::string display_name_;
  Progress& progress_;
  platform::FileIdentity identity_;
  lines::LineFormat line_format_ = lines::LineFormat::kCarriageReturn;
  bool held_carriage_return_ = false;
  bool held_line_feed_ = false;
  EscapedBlocks escaped_;  // in the LF format, what ReadBlock gives is escaped
  std::optional<platform::MappedFile> mapping_;
};

}  // namespace morvak
