#include "base/platform/writeback_ahead.h"

#include <fcntl.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/platform/quiet_thread.h"

namespace platform {

// The thread that makes the requests, each for the bytes from the end of the one before to
// the end the writer asked for last; a writer that runs ahead has its requests joined.
class WritebackAhead::Helper {
 public:
  // Starts the thread with every signal blocked, which it keeps from its start; throws
  // std::system_error when the system has no thread to give.
  explicit Helper(int fd) : fd_(fd) { thread_ = StartQuietThread([this] { Run(); }); }
  ~Helper() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  void RequestUpTo(std::uint64_t end) {
    {
      const std::lock_guard lock(mutex_);
      wanted_end_ = end;
    }
    wake_.notify_one();
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return stopping_ || wanted_end_ > requested_end_; });
      if (stopping_) return;
      const std::uint64_t from = requested_end_;
      requested_end_ = wanted_end_;
      const std::uint64_t length = requested_end_ - from;
      lock.unlock();
      // Only a hint: a file system that cannot do it, or a disk that refuses, costs nothing here,
      // and the write or close that needs the bytes meets any real fault itself.
      ::sync_file_range(fd_, static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
      lock.lock();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::uint64_t wanted_end_ = 0;
  std::uint64_t requested_end_ = 0;
  bool stopping_ = false;
  std::jthread thread_;
};

namespace {
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
}  // namespace

WritebackAhead::WritebackAhead(int fd) : fd_(fd) {}

WritebackAhead::~WritebackAhead() { Stop(); }

void WritebackAhead::Request() {
  if (helper_ == nullptr) {
    try {
      helper_ = std::make_unique<Helper>(fd_);
    } catch (const std::system_error&) {
      next_request_ = kNever;  // without a thread, the file is written as it would be without this
      return;
    }
  }
  helper_->RequestUpTo(handed_over_);
  next_request_ = handed_over_ + kStride;
}

void WritebackAhead::Stop() {
  next_request_ = kNever;
  helper_.reset();
}

}  // namespace platform
