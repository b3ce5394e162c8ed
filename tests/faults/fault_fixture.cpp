/*
 * Sets up runs that are disturbed from outside and supplies the results to expect of undisturbed
 * ones. Background processes and the held sort command keep a process number while there is a
 * child to wait for and set it to -1 once it is handed over, so that their destructors kill and
 * reap only what is left. Waiting for files, FIFO readers and process numbers goes through one
 * polling loop with a deadline. The model run, generated words and prefix check give tests the
 * contents to compare files with.
 */
#include "fault_fixture.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace talverin::tests {
namespace {

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

// The capture directory is declared before the process number, so it exists by the time the
// program is started with paths inside it.
Background::Background(const std::string& program, const RunOptions& options)
    : pid_(StartProgram(program, options, capture_ / "stdout", capture_ / "stderr")) {}

Background::~Background() {
  // After Wait the number is -1, and kill with -1 would signal every process this user may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

// For use before Wait only, while the number still names the child.
void Background::Signal(int signal) const { ::kill(pid_, signal); }

RunResult Background::Wait(rusage* usage) {
  const pid_t child = pid_;
  // Given up before waiting: once reaped, the number may belong to another process, which the
  // destructor must not kill.
  pid_ = -1;
  return WaitForProgram(child, capture_ / "stdout", capture_ / "stderr", usage);
}

bool Eventually(const std::function<bool()>& condition, int seconds) {
  // A steady clock keeps the timeout right when the system time is changed. The condition is
  // tested before the deadline, so it gets at least one try even with 0 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::optional<long long> SizeOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return static_cast<long long>(status.st_size);
}

void MakeFifo(const std::string& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed: " + path);
}

int OpenFifoForWriting(const std::string& path) {
  int fd = -1;
  // Without a reader a non-blocking open fails with ENXIO; it succeeds once one is there.
  Eventually([&] { return (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
  // Back to blocking, so a full FIFO makes a write wait for the reader; otherwise it would fail
  // with EAGAIN, which WriteAllTo takes for the reader having left.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool WriteAllTo(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take only part: of 700 bytes with 300 taken, the next round offers the 400 from
    // offset 300.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void AdoptOrphans() {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  // A reader gone from a FIFO must show as a failed write, not end the test.
  ::signal(SIGPIPE, SIG_IGN);
}

int WaitForAdopted(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

HeldSort::HeldSort(const std::string& bin) : fifo_(bin + "/release"), pid_file_(bin + "/pid") {
  MakeFifo(fifo_);
  // Opening the FIFO for both reading and writing does not block without a writer, and gives
  // Release a reader to find. The number is told only after that, and by a rename, so Started
  // never reads a half-written file. The same file tells a second start not to wait.
  WriteExecutable(bin + "/morvak",
                  "#!/bin/sh\n"
                  "dir=$(dirname \"$0\")\n"
                  "if [ -e \"$dir/pid\" ]; then cat \"$dir/sorted\" > \"$2\"; exit 0; fi\n"
                  "exec 3<> \"$dir/release\"\n"
                  "echo $$ > \"$dir/pid.new\" && mv \"$dir/pid.new\" \"$dir/pid\"\n"
                  "read line <&3\n"
                  "cat \"$dir/sorted\" > \"$2\"\n");
}

HeldSort::~HeldSort() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  WaitForAdopted(pid_);
}

bool HeldSort::Started() {
  if (!Eventually([&] { return FileExists(pid_file_); })) return false;
  pid_ = std::stoi(ReadFile(pid_file_));
  return true;
}

int HeldSort::Release() {
  // Non-blocking, so that a sort command already gone gives an error at once instead of a wait for
  // a reader. Started must have succeeded first, as the wait below needs its number.
  const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd >= 0) {
    WriteAllTo(fd, "go\n");
    ::close(fd);
  }
  const int status = WaitForAdopted(pid_);
  pid_ = -1;
  return status;
}

SmallFileSystem::SmallFileSystem(std::size_t bytes, std::size_t entries) {
  ::mkdir(path_.c_str(), 0755);
  // Read before unshare, since in a new user namespace the ids are unmapped and no longer show the
  // outer ones.
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (uid == 0) {
    if (::unshare(CLONE_NEWNS) != 0) {
      why_ = std::string("unshare: ") + std::strerror(errno);
      return;
    }
  } else {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      why_ = std::string("no root, and no user namespace: ") + std::strerror(errno);
      return;
    }
    // Without privileges the kernel accepts a gid_map only after setgroups is denied. Each map
    // line covers one id: "0 1000 1" makes outer user 1000 root inside, which the mounts below
    // need.
    WriteText("/proc/self/setgroups", "deny");
    WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  // Nothing mounted here may reach the mounts of the rest of the system.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    why_ = std::string("making mounts private: ") + std::strerror(errno);
    return;
  }
  const std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(entries) + ",mode=0777";
  if (::mount("talverin-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

SmallFileSystem::~SmallFileSystem() {
  // Runs before the members are destroyed, so the temporary directory is removed with nothing
  // mounted in it. Detaching works even while a file there is still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

std::vector<std::string> Unexpected(const std::string& directory, const std::vector<std::string>& expected) {
  std::vector<std::string> left;
  for (const std::string& name : ListDirectory(directory)) {
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) left.push_back(name);
  }
  return left;
}

}  // namespace talverin::tests

#include "reference.h"

namespace talverin::tests {

RunFiles ModelRun(const std::string& text) {
  std::vector<std::string> words;
  for (const std::string& line : reference::CutLines(text)) {
    for (std::string& word : reference::Words(line)) words.push_back(std::move(word));
  }
  RunFiles files;
  // Joined before the sort, which reorders the same vector; unique in turn needs equal words side
  // by side. The words b, a, b give b a b, then a b b, then a b.
  files.unsorted = reference::Joined(words);
  std::sort(words.begin(), words.end());
  files.sorted = reference::Joined(words);
  words.erase(std::unique(words.begin(), words.end()), words.end());
  files.word_list = reference::Joined(words);
  return files;
}

std::string WordFor(std::size_t number, std::size_t letters) {
  std::string word(letters, 'a');
  // Base 26 digits filled in from the right: 28 with 4 letters gives c, b, a, a from the end, so
  // "aabc". Words repeat from 26 to the power of the letters on, which is 676 for 2 letters.
  for (std::size_t i = letters; i-- > 0; number /= 26) word[i] = static_cast<char>('a' + number % 26);
  return word;
}

::testing::AssertionResult IsCutAfterWholePieces(const std::string& part, const std::string& whole, std::size_t piece) {
  // An empty part passes, as a cut before the first piece; a complete file fails the next check
  // even when its size is a whole number of pieces.
  if (part.size() % piece != 0) {
    return ::testing::AssertionFailure() << part.size() << " bytes, not whole pieces of " << piece;
  }
  if (part.size() >= whole.size()) return ::testing::AssertionFailure() << "not cut short: " << part.size() << " bytes";
  if (whole.compare(0, part.size(), part) != 0) return ::testing::AssertionFailure() << "not the beginning of the file";
  return ::testing::AssertionSuccess();
}

}  // namespace talverin::tests

namespace talverin::tests {

RealSort::RealSort(const std::string& morvak) {
  ::mkdir(bin_.c_str(), 0755);
  ::symlink(morvak.c_str(), (bin_ + "/morvak").c_str());
}

RunOptions RealSort::In(const std::string& work, std::vector<std::string> arguments, RunOptions options) const {
  // Arguments and working directory replace those in the options passed in; other settings, such
  // as tracing, are kept.
  options.arguments = std::move(arguments);
  options.working_directory = work;
  const char* path = std::getenv("PATH");
  options.environment_overrides.push_back("PATH=" + bin_ + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
  return options;
}

}  // namespace talverin::tests
