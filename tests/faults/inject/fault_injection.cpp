// Preloaded into a program under test, makes one C library call fail with a chosen errno, for
// faults that no real file system makes at will: a device that fails, a missing medium, a lock
// that another program holds, no memory to start a process. Chosen by the environment:
//   TALVERIN_FAULT_CALL   open, read, write, close, posix_spawn or pthread_create
//   TALVERIN_FAULT_ERRNO  the errno value, as a number
//   TALVERIN_FAULT_PATH   how the path of the file must end (not for posix_spawn and
//                         pthread_create, which fail every time)
//   TALVERIN_FAULT_AFTER  bytes that reads or writes of that file pass before one fails (0)
// A read or write fails whole when with its bytes more than AFTER would have passed, and
// every read or write of that file after it fails too; a close of that file always fails. Only the process it was preloaded into is touched: it takes itself
// out of LD_PRELOAD at start, so the programs that process starts run unchanged.
#include <dlfcn.h>
#include <pthread.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

enum class Call { kNone, kOpen, kRead, kWrite, kClose, kSpawn, kThread };

struct Fault {
  Call call = Call::kNone;
  int error = 0;
  std::string_view path_end;
  unsigned long long after = 0;
  unsigned long long passed = 0;
  bool struck = false;
};

Call CallNamed(std::string_view name) {
  if (name == "open") return Call::kOpen;
  if (name == "read") return Call::kRead;
  if (name == "write") return Call::kWrite;
  if (name == "close") return Call::kClose;
  if (name == "posix_spawn") return Call::kSpawn;
  if (name == "pthread_create") return Call::kThread;
  return Call::kNone;
}

Fault& TheFault() {
  static Fault fault = [] {
    Fault chosen;
    const char* call = std::getenv("TALVERIN_FAULT_CALL");
    const char* error = std::getenv("TALVERIN_FAULT_ERRNO");
    if (call == nullptr || error == nullptr) return chosen;
    chosen.call = CallNamed(call);
    chosen.error = std::atoi(error);
    if (const char* path = std::getenv("TALVERIN_FAULT_PATH")) chosen.path_end = path;
    if (const char* after = std::getenv("TALVERIN_FAULT_AFTER")) chosen.after = std::strtoull(after, nullptr, 10);
    return chosen;
  }();
  return fault;
}

[[gnu::constructor]] void TakeOutOfPreload() {
  TheFault();
  ::unsetenv("LD_PRELOAD");
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool PathMatches(std::string_view path) {
  const std::string_view end = TheFault().path_end;
  return path.size() >= end.size() && path.substr(path.size() - end.size()) == end;
}

bool DescriptorMatches(int fd) {
  char link[32];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, path, sizeof path);
  return length > 0 && PathMatches(std::string_view(path, static_cast<std::size_t>(length)));
}

// Whether this call on `fd` is to fail, counting the bytes of those that pass.
bool Strikes(Call call, int fd, std::size_t bytes) {
  Fault& fault = TheFault();
  if (fault.call != call || !DescriptorMatches(fd)) return false;
  if (!fault.struck && fault.passed + bytes <= fault.after) {
    fault.passed += bytes;
    return false;
  }
  fault.struck = true;
  errno = fault.error;
  return true;
}

bool OpenStrikes(const char* path) {
  if (TheFault().call != Call::kOpen || path == nullptr || !PathMatches(path)) return false;
  errno = TheFault().error;
  return true;
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (OpenStrikes(path)) return -1;
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (OpenStrikes(path)) return -1;
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  return next(path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  if (OpenStrikes(path)) return -1;
  static const auto next = Next<int (*)(int, const char*, int, ...)>("openat");
  return next(directory, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  // A read passes what it returns, which is not known before it is made: make it, then
  // refuse it if that was more than the file may pass.
  if (TheFault().call != Call::kRead || !DescriptorMatches(fd)) return next(fd, buffer, count);
  if (Strikes(Call::kRead, fd, 0)) return -1;
  const ssize_t got = next(fd, buffer, count);
  if (got > 0 && Strikes(Call::kRead, fd, static_cast<std::size_t>(got))) return -1;
  return got;
}

ssize_t write(int fd, const void* buffer, size_t count) {
  if (Strikes(Call::kWrite, fd, count)) return -1;
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  return next(fd, buffer, count);
}

int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  if (TheFault().call != Call::kClose || !DescriptorMatches(fd)) return next(fd);
  // The descriptor is released, as Linux releases it after a failed close.
  next(fd);
  errno = TheFault().error;
  return -1;
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (TheFault().call == Call::kSpawn) return TheFault().error;
  static const auto next = Next<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                                        const posix_spawnattr_t*, char* const[], char* const[])>("posix_spawn");
  return next(pid, path, actions, attributes, argv, envp);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
  if (TheFault().call == Call::kThread) return TheFault().error;
  static const auto next = Next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return next(thread, attributes, start, argument);
}

}  // extern "C"
