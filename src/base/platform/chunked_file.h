// An open file read ahead or written behind through one buffer of a chunk, so that a system
// call is made once per chunk rather than once per small block. Reading gives what the buffer
// holds and, once it is used up, makes one read of up to a chunk and gives whatever came: a
// pipe or terminal is never waited on to fill a chunk. Writing collects bytes and writes a
// chunk as soon as it is full, the rest at Flush or Close. Owns its descriptor.
#pragma once

#include <cstddef>
#include <memory>

#include "base/platform/posix_file.h"

namespace platform {

class ChunkedFile final {
 public:
  // Large enough that system calls cost little beside the work on the bytes, small enough to
  // stay in the processor's cache.
  static constexpr std::size_t kChunkSize = 256 * 1024;

  explicit ChunkedFile(int fd) : fd_(fd) {}
  ~ChunkedFile();  // closes without writing what is pending
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Up to `capacity` bytes; a count of 0 at the end of the file. A refused read gives its
  // error and no bytes, and may be tried again.
  ReadResult Read(char* buffer, std::size_t capacity);
  // Appends the bytes; writes every chunk this fills. On an error, which stands for a write the
  // system refused or took only in part, the file holds what the system took and the bytes not
  // yet taken are dropped.
  SystemError Write(const char* data, std::size_t size);
  // Writes what is pending, with Write's errors.
  SystemError Flush();
  // Flush, then closes the descriptor; the first error of the two. A closed file is not used
  // again; closing it again does nothing.
  SystemError Close();

 private:
  char* Buffer();
  SystemError WriteOut(const char* data, std::size_t size);

  int fd_;
  std::unique_ptr<char[]> buffer_;  // made at the first read or write
  std::size_t pending_ = 0;         // writing: bytes collected and not yet written
  std::size_t ahead_begin_ = 0;     // reading: the bytes read ahead and not yet given
  std::size_t ahead_end_ = 0;
};

}  // namespace platform
