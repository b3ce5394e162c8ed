#include "terminal_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "test_support.h"

namespace talverin::tests {
namespace {

// Written by the test, never by a program under test; free of escape and control bytes.
constexpr std::string_view kEndMarker = "<<test: program ended>>";
constexpr int kPollMs = 20;
constexpr unsigned short kRows = 25;
constexpr unsigned short kColumns = 80;

using Clock = std::chrono::steady_clock;

// The terminal shows what the program wrote byte for byte: without output processing a
// line end reaches the test as the program's own CR LF, not as the terminal renders it.
termios StartingMode(int fd) {
  termios mode{};
  if (::tcgetattr(fd, &mode) != 0) throw std::runtime_error("tcgetattr failed");
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag |= ICANON | ECHO | ECHOCTL | ISIG;
  return mode;
}

[[noreturn]] void StartChild(int slave, int output_fd, const std::string& program, const TerminalRunOptions& options,
                             std::vector<char*>& argv, std::vector<char*>& envp) {
  ::setsid();
  if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(127);
  // The program must meet the dispositions a shell hands over, whatever the test runner has.
  for (const int signal_number : {SIGINT, SIGQUIT, SIGPIPE}) ::signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int input = slave;
  if (options.standard_input_file) input = ::open(options.standard_input_file->c_str(), O_RDONLY);
  if (output_fd < 0 && options.standard_output_file) {
    output_fd = ::open(options.standard_output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (output_fd < 0) output_fd = slave;
  if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(output_fd, 1) < 0 || ::dup2(slave, 2) < 0) ::_exit(127);
  for (int fd = 3; fd < 64; ++fd) ::close(fd);
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) ::_exit(127);
  ::execve(program.c_str(), argv.data(), envp.data());
  ::_exit(127);
}

}  // namespace

TerminalRun::TerminalRun(const std::string& program, const TerminalRunOptions& options) {
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  const termios mode = StartingMode(slave_);
  ::tcsetattr(slave_, TCSANOW, &mode);
  starting_mode_ = Mode();
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  Type(options.typed_before_start);

  int pipe_fds[2] = {-1, -1};
  if (options.standard_output_to_closed_pipe && ::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");

  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env_strings = EnvironmentWith(options.environment_overrides);
  std::vector<char*> argv = Pointers(argv_strings);
  std::vector<char*> envp = Pointers(env_strings);

  child_ = ::fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
    StartChild(slave_, pipe_fds[1], program, options, argv, envp);
  }
  // Closing the read end here makes the pipe closed before the program writes to it.
  if (pipe_fds[0] >= 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
  }
}

TerminalRun::~TerminalRun() {
  if (Running()) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  // The program leads a process group of its own: whatever it started ends with the test.
  ::kill(-child_, SIGKILL);
  ::close(master_);
  ::close(slave_);
}

void TerminalRun::Type(std::string_view bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("typing at the terminal failed");
  }
}

void TerminalRun::ReadAvailable(int timeout_ms) {
  pollfd ready{master_, POLLIN, 0};
  if (::poll(&ready, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count <= 0) return;
    output_.append(buffer, static_cast<std::size_t>(count));
  }
}

bool TerminalRun::WaitForText(std::string_view text) {
  const Clock::time_point deadline = Clock::now() + kPatience;
  while (output_.find(text) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    ReadAvailable(kPollMs);
  }
  return true;
}

bool TerminalRun::WaitUntilBlockedReadingInput() {
  // /proc names the system call a sleeping process is in, with its arguments; a running one
  // shows "running". read(0, ...) there means the program waits for a key that has not come.
  const std::string expected = std::to_string(SYS_read) + " 0x0 ";
  const std::string path = "/proc/" + std::to_string(child_) + "/syscall";
  const Clock::time_point deadline = Clock::now() + kPatience;
  while (Clock::now() <= deadline && Running()) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    if (line.starts_with(expected)) return true;
    ReadAvailable(kPollMs);
  }
  return false;
}

bool TerminalRun::Running() {
  if (end_) return false;
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) != child_) return true;
  end_ = TerminalRunEnd{};
  if (WIFEXITED(status)) end_->exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end_->signal = WTERMSIG(status);
  return false;
}

TerminalRunEnd TerminalRun::WaitForEnd() {
  const Clock::time_point deadline = Clock::now() + kPatience;
  while (Running()) {
    if (Clock::now() > deadline) {
      ::kill(-child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      end_ = TerminalRunEnd{};
      return *end_;
    }
    ReadAvailable(kPollMs);
  }
  // Everything the program wrote is queued in the terminal ahead of the marker.
  if (::write(slave_, kEndMarker.data(), kEndMarker.size()) == static_cast<ssize_t>(kEndMarker.size()) &&
      WaitForText(kEndMarker)) {
    output_.erase(output_.rfind(kEndMarker), kEndMarker.size());
  }
  return *end_;
}

termios TerminalRun::Mode() const {
  termios mode{};
  ::tcgetattr(slave_, &mode);
  return mode;
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

}  // namespace talverin::tests
