// Buffered writing of bytes to an open descriptor, in large blocks; what the bytes are (lines,
// records, spills) is its callers' concern. In the LF format escaped NULs go out as NULs
// again. When the sort may run more than one thread, a full block is handed to the system by
// a helper thread while the next one fills, so copying the bytes into the file overlaps making
// them; the last block, which is waited for, is written at once. A refused write throws a
// Failure with `write_action` and the file's name ("cannot write" 'words.sw') from the next
// call that hands over a block, Flush at the latest; the descriptor stays the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "base/platform/posix_file.h"
#include "base/platform/writeback_ahead.h"
#include "morvak/common/threads.h"

namespace morvak {

class FileWriter {
 public:
  FileWriter(int fd, std::string write_action, std::string display_name, std::size_t buffer_size,
             ThreadCount threads);
  // Waits for a block still being written; a failure of it is not reported any more.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  void Append(const char* bytes, std::size_t size) {
    if (size <= buffer_size_ - filled_) {
      std::memcpy(buffer_.get() + filled_, bytes, size);
      filled_ += size;
    } else {
      AppendLarge(bytes, size);
    }
  }
  // The free room of the buffer, for bytes made in place; Took(size) appends the first `size`
  // of them. Room is empty when the buffer is full.
  char* room() { return buffer_.get() + filled_; }
  std::size_t room_size() const { return buffer_size_ - filled_; }
  void Took(std::size_t size) { filled_ += size; }
  // The escape of NUL (low_byte_escape.h) that LF lines were read with is undone in the bytes
  // as they go to the system. A writer of spills, which are read back escaped, does not.
  void UndoNulEscape() { undo_escape_ = true; }
  // From now on every write is told to `writeback` (nothing when null), which must outlive the
  // writer's last write.
  void WriteBackEarly(platform::WritebackAhead* writeback) { writeback_ = writeback; }
  // Hands bytes made elsewhere in a large block to the system straight from there, after
  // every byte appended before, and waits until it has taken them.
  void WriteThrough(const char* bytes, std::size_t size);
  // Hands every buffered byte to the system and waits until it has taken them.
  void Flush();

 private:
  void AppendLarge(const char* bytes, std::size_t size);
  // Starts writing the buffered bytes and gives the buffer a fresh block.
  void HandOver();
  // Writes the buffered bytes on this thread and empties the buffer.
  void WriteHere();
  // Waits for the block being written; throws if the system refused it.
  void FinishPending();
  // Undoes the escape in a block about to be written, in place, when the format asks for it.
  std::size_t Unescaped(char* bytes, std::size_t size);
  // Writes to the system and tells the early writeback what it took.
  platform::WriteResult Write(const char* bytes, std::size_t size);

  int fd_;
  std::string write_action_;
  std::string display_name_;
  std::size_t buffer_size_;
  ThreadCount threads_;
  std::unique_ptr<char[]> buffer_;
  std::size_t filled_ = 0;
  enum class Overlap { kNotDecided, kYes, kNo };
  Overlap overlapped_ = Overlap::kNotDecided;
  std::unique_ptr<char[]> spare_;  // the block being written while the buffer fills, once needed
  std::jthread pending_;  // not joinable when the block was written on this thread
  int pending_error_ = 0;
  bool undo_escape_ = false;
  bool open_pair_ = false;  // the last block written ended inside an escaped pair
  platform::WritebackAhead* writeback_ = nullptr;
};

}  // namespace morvak
