// The progress line of a long sort, at a real pseudo-terminal. The input is a FIFO that the
// test feeds in pieces, so the sort surely runs for longer than a second: the test keeps
// feeding until the progress line has appeared, then feeds the rest. With standard error
// redirected, a second sort started after it at a terminal and fed alike is the witness: once
// the witness shows its line, the line has become due for the first sort too. How the sort ends comes from a table: it succeeds, fails
// writing its output, or is stopped by a signal. Whatever the end, the screen that is left
// holds no progress, only what the end itself writes, and a redirected standard error
// receives exactly that and nothing of the progress.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kProgressText = "MB read";
constexpr std::string_view kStopLine = "morvak: stopped by a signal; temporary files removed";
constexpr std::string_view kWriteFailure = "morvak: cannot write '";
// Bounds that only guard against a hang: how long the test waits for a line or for the end.
constexpr std::chrono::seconds kPatience{60};
// How long one look at the terminal waits for bytes before the next piece is fed.
constexpr std::chrono::milliseconds kPause{40};
constexpr std::size_t kLinesPerPiece = 2000;
// Far below the bytes fed, so writing the sorted output fails.
constexpr rlim_t kSmallFileSize = 16 * 1024;
constexpr unsigned short kColumns = 80;
constexpr unsigned short kRows = 25;

enum class Ending { kSuccess, kWriteFailure, kSignal };

// What a terminal shows after these bytes: CR returns to the line's start, LF goes to the
// next line, ESC [ K clears to the line's end, every other byte takes the next column.
// Trailing blanks and blank lines are dropped.
std::vector<std::string> ScreenLines(const std::string& bytes) {
  std::vector<std::string> rows(1);
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      rows.emplace_back();
      column = 0;
    } else if (c == '\x1b' && bytes.compare(i, 3, "\x1b[K") == 0) {
      rows.back().resize(std::min(rows.back().size(), column));
      i += 2;
    } else {
      std::string& row = rows.back();
      if (row.size() <= column) row.resize(column + 1, ' ');
      row[column++] = c;
    }
  }
  std::vector<std::string> shown;
  for (std::string& row : rows) {
    row.erase(row.find_last_not_of(' ') + 1);
    if (!row.empty()) shown.push_back(row);
  }
  return shown;
}

class ProgressRun {
 public:
  ProgressRun(const TempDir& dir, Ending ending, bool error_to_file)
      : fifo_(dir / "in"), error_file_(dir / "errors") {
    if (::mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    std::vector<std::string> arguments{MorvakBinary(), fifo_, dir / "out"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    child_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (child_ < 0) throw std::runtime_error("forkpty failed");
    if (child_ == 0) {
      ::signal(SIGTERM, SIG_DFL);
      if (ending == Ending::kWriteFailure) {
        const rlimit limit{kSmallFileSize, kSmallFileSize};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (error_to_file) {
        const int errors = ::open(error_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (errors < 0 || ::dup2(errors, STDERR_FILENO) < 0) ::_exit(127);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Returns once the sort has opened its input.
    feed_ = ::open(fifo_.c_str(), O_WRONLY);
    if (feed_ < 0) throw std::runtime_error("cannot open the FIFO");
  }

  ~ProgressRun() {
    if (feed_ >= 0) ::close(feed_);
    if (!ended_) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
  }

  void FeedPiece() {
    const std::string bytes = JoinedWithCrLf(GeneratedLines(kLinesPerPiece, pieces_++));
    for (std::size_t written = 0; written < bytes.size();) {
      const ssize_t count = ::write(feed_, bytes.data() + written, bytes.size() - written);
      if (count <= 0) throw std::runtime_error("feeding the FIFO failed");
      written += static_cast<std::size_t>(count);
    }
  }

  // Feeds piece after piece, to this sort and to `alike` if given, until the terminal shows
  // the progress line.
  bool FeedUntilProgressShows(ProgressRun* alike = nullptr) {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (screen_.find(kProgressText) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      FeedPiece();
      if (alike != nullptr) alike->FeedPiece();
      ReadTerminal(kPause);
    }
    return true;
  }

  void EndInput() {
    ::close(feed_);
    feed_ = -1;
  }

  void Signal(int signal_number) { ::kill(child_, signal_number); }

  // Reads everything the sort writes until it has ended, then waits for it: the wait status,
  // or -1 when it did not end in time. The terminal stays readable until the last byte
  // written is read, and once the sort has ended reports EIO.
  int WaitForEnd() {
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (ReadTerminal(kPause) != Read::kEnded) {
      if (Clock::now() > deadline) return -1;
    }
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
    return status;
  }

  const std::string& screen() const { return screen_; }
  std::string ErrorFile() const { return ReadFile(error_file_); }

 private:
  enum class Read { kSome, kEnded };
  // Reads what has reached the terminal within `wait`; kEnded once no process holds the
  // terminal and all it wrote has been read.
  Read ReadTerminal(std::chrono::milliseconds wait) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return Read::kSome;
    char buffer[4096];
    for (;;) {
      const ssize_t count = ::read(master_, buffer, sizeof buffer);
      if (count > 0) {
        screen_.append(buffer, static_cast<std::size_t>(count));
        continue;
      }
      return count < 0 && errno == EIO ? Read::kEnded : Read::kSome;
    }
  }

  std::string fifo_;
  std::string error_file_;
  pid_t child_ = -1;
  int master_ = -1;
  int feed_ = -1;
  bool ended_ = false;
  unsigned pieces_ = 0;
  std::string screen_;
};

struct ProgressCase {
  const char* name;
  Ending ending;
  bool error_to_file;
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.name; }

class MorvakProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(MorvakProgressTest, LeavesNothingOfTheProgressLine) {
  const ProgressCase& c = GetParam();
  TempDir dir;
  ProgressRun run(dir, c.ending, c.error_to_file);
  if (c.error_to_file) {
    TempDir witness_dir;
    ProgressRun witness(witness_dir, Ending::kSuccess, false);
    ASSERT_TRUE(witness.FeedUntilProgressShows(&run)) << "no progress line in:\n" << witness.screen();
    witness.EndInput();
    ASSERT_NE(witness.WaitForEnd(), -1) << "the witness did not end";
  } else {
    ASSERT_TRUE(run.FeedUntilProgressShows()) << "no progress line in:\n" << run.screen();
  }
  run.FeedPiece();
  if (c.ending == Ending::kSignal) run.Signal(SIGTERM);
  run.EndInput();
  const int status = run.WaitForEnd();
  ASSERT_NE(status, -1) << "the sort did not end";

  // What the end writes to standard error: nothing, the write failure, or the stop line.
  std::vector<std::string> end_lines;
  switch (c.ending) {
    case Ending::kSuccess:
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      break;
    case Ending::kWriteFailure:
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
      break;
    case Ending::kSignal:
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
      end_lines.emplace_back(kStopLine);
      break;
  }
  const std::vector<std::string> shown =
      c.error_to_file ? ScreenLines(run.ErrorFile()) : ScreenLines(run.screen());
  if (c.ending == Ending::kWriteFailure) {
    ASSERT_EQ(shown.size(), 1u) << run.screen();
    EXPECT_TRUE(shown[0].starts_with(kWriteFailure)) << shown[0];
  } else {
    EXPECT_EQ(shown, end_lines) << run.screen();
  }
  if (c.error_to_file) {
    EXPECT_EQ(run.ErrorFile().find(kProgressText), std::string::npos);
    EXPECT_EQ(run.screen(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, MorvakProgressTest,
    ::testing::Values(ProgressCase{"SuccessAtTerminal", Ending::kSuccess, false},
                      ProgressCase{"WriteFailureAtTerminal", Ending::kWriteFailure, false},
                      ProgressCase{"SignalAtTerminal", Ending::kSignal, false},
                      ProgressCase{"SuccessRedirected", Ending::kSuccess, true},
                      ProgressCase{"WriteFailureRedirected", Ending::kWriteFailure, true},
                      ProgressCase{"SignalRedirected", Ending::kSignal, true}),
    [](const ::testing::TestParamInfo<ProgressCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvak::tests
