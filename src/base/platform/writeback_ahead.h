// Early writeback of a file written in order from its start. The writer tells it of each
// stretch of bytes it has handed to the system; every kStride bytes, a helper thread asks the
// system to start writing the bytes handed over since its last request out to the disk
// (sync_file_range, without waiting), so the file's data is on its way while the program goes
// on, and a later rename over another file or close of an emptied file finds little left to
// flush. It is advisory: nothing it meets is reported, and no write or close of the file fails
// anywhere else for it. A file shorter than kStride gets no thread and no system call. The
// helper runs with every signal blocked, so signals go to the program's own threads as before.
// Stop, or the destructor, ends the helper; REQUIRES: that happens before the descriptor is
// closed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class WritebackAhead {
 public:
  // 8 and 32 MiB measured no better on large outputs.
  static constexpr std::uint64_t kStride = 16 << 20;

  explicit WritebackAhead(int fd);
  ~WritebackAhead();  // Stop
  WritebackAhead(const WritebackAhead&) = delete;
  WritebackAhead& operator=(const WritebackAhead&) = delete;

  // `bytes` more were handed to the system, after all the ones told before.
  void Wrote(std::size_t bytes) {
    handed_over_ += bytes;
    if (handed_over_ >= next_request_) Request();
  }
  // Ends the helper, waiting for a request it has under way; requests not yet made are
  // dropped. Later calls and Wrote do nothing.
  void Stop();

 private:
  class Helper;
  void Request();

  int fd_;
  std::uint64_t handed_over_ = 0;
  std::uint64_t next_request_ = kStride;  // UINT64_MAX once stopped or without a helper
  std::unique_ptr<Helper> helper_;
};

}  // namespace platform
