#include "base/platform/mapped_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/platform/cleanup_signals.h"

namespace platform {
namespace {

constexpr int kMaxGuardedMappings = 4;
constexpr std::size_t kMaxCutShortMessage = 512;

// A guard is filled before it is marked in use, and marked free before its mapping goes, so
// the handler only ever sees whole entries of live mappings.
struct Guard {
  volatile sig_atomic_t in_use = 0;
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  int exit_status = 0;
  std::size_t message_size = 0;
  char message[kMaxCutShortMessage] = {};
};

Guard g_guards[kMaxGuardedMappings];
volatile sig_atomic_t g_handler_installed = 0;
std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler takes the flag");

const Guard* GuardHolding(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Guard& guard : g_guards) {
    if (guard.in_use != 0 && at >= guard.begin && at < guard.end) return &guard;
  }
  return nullptr;
}

void OnBusError(int signal_number, siginfo_t* info, void*) {
  const Guard* const guard = GuardHolding(info->si_addr);
  if (guard != nullptr) {
    // Threads that fault together: the first ends the process, the others wait for that.
    if (g_ending.exchange(true)) {
      for (;;) ::pause();
    }
    RemoveCleanupPaths();
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, guard->message, guard->message_size);
    ::_exit(guard->exit_status);
  }
  // Not a read of a guarded mapping: with the default action back, a fault happens again as
  // the instruction is retried, and a signal sent by a process is raised again.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  if (info->si_code <= 0) ::raise(signal_number);
}

void InstallBusErrorHandler() {
  if (g_handler_installed != 0) return;
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, nullptr) == 0) g_handler_installed = 1;
}

int AddGuard(const char* bytes, std::size_t size, std::string_view message, int exit_status) {
  for (int slot = 0; slot < kMaxGuardedMappings; ++slot) {
    Guard& guard = g_guards[slot];
    if (guard.in_use != 0) continue;
    guard.begin = reinterpret_cast<std::uintptr_t>(bytes);
    guard.end = guard.begin + size;
    guard.exit_status = exit_status;
    guard.message_size = std::min(message.size(), kMaxCutShortMessage);
    std::memcpy(guard.message, message.data(), guard.message_size);
    guard.in_use = 1;
    return slot;
  }
  return -1;
}

std::size_t PageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

MappedFile::MappedFile(int fd, std::size_t size, std::string_view cut_short_message, int exit_status) {
  InstallBusErrorHandler();
  if (g_handler_installed == 0) {
    error_ = EINVAL;
    return;
  }
  void* const block = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (block == MAP_FAILED) {
    error_ = errno;
    return;
  }
  // A mapping without a guard would end the process plainly on a fault: it is not used.
  guard_ = AddGuard(static_cast<const char*>(block), size, cut_short_message, exit_status);
  if (guard_ < 0) {
    ::munmap(block, size);
    error_ = ENOMEM;
    return;
  }
  bytes_ = static_cast<const char*>(block);
  size_ = size;
}

MappedFile::~MappedFile() {
  if (bytes_ == nullptr) return;
  g_guards[guard_].in_use = 0;
  ::munmap(const_cast<char*>(bytes_), size_);
}

void ReleaseMappedPages(const char* begin, std::size_t length) {
  if (length == 0) return;
  const std::size_t page = PageSize();
  const auto first = reinterpret_cast<std::uintptr_t>(begin) / page * page;
  const auto end = reinterpret_cast<std::uintptr_t>(begin) + length;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace platform
