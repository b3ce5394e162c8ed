// What the sort command makes of its OUTPUT: a FIFO or a pipe behind /dev/stdout is written in
// order and stays what it was; a regular file is replaced, keeping its owner and permission
// bits, while other hard links keep the old contents; a symbolic link stays and the file it
// leads to is written; without /proc the result is still made beside the output and renamed,
// a failure there leaves nothing new, and a /dev/stdout that leads nowhere is not replaced.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace morvak::tests {
namespace {

constexpr char kInput[] = "pear\r\napple\r\npear\r\n";
constexpr char kSorted[] = "apple\r\npear\r\npear\r\n";

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

// The test holds the FIFO open for reading from before the sort starts, so the sort's open for
// writing never waits, and the few bytes it writes wait in the FIFO. A sort that put a file of
// its own in the FIFO's place leaves this one empty, and the test ends at once rather than
// waiting for a writer that never comes.
TEST(MorvakOutputTest, FifoIsWrittenInOrderAndStaysAFifo) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::mkfifo((dir / "out").c_str(), 0600), 0);
  const int reader = ::open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const RunResult result = RunMorvak({dir / "in", dir / "out"});
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  std::string read;
  char buffer[4096];
  for (ssize_t count; (count = ::read(reader, buffer, sizeof buffer)) > 0;) read.append(buffer, count);
  ::close(reader);
  EXPECT_TRUE(SameBytes(read, kSorted));
  EXPECT_TRUE(S_ISFIFO(StatusOf(dir / "out").st_mode));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in", "out"}));
}

// Quoted for the shell: in single quotes, each single quote of its own closed and escaped.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Run as root, a faulty sort could put a file of its own in the place of the machine's
// /dev/stdout, which every later program then writes into. As root the command gets a /dev of
// a private mount namespace, holding only the links it needs, and ends with 98 when it
// replaced /dev/stdout there; without root it cannot replace the machine's.
std::string WithDevOfItsOwnWhenRoot(const std::string& command) {
  static const bool private_dev = ::geteuid() == 0 && ::access("/usr/bin/unshare", X_OK) == 0 &&
                                  std::system("/usr/bin/unshare -m true 2>/dev/null") == 0;
  if (!private_dev) return command;
  return "/usr/bin/unshare -m sh -c " +
         ShellQuoted("mount -t tmpfs tmpfs /dev && ln -s /proc/self/fd/1 /dev/stdout && "
                     "ln -s /proc/self/fd /dev/fd && " +
                     command + "; status=$?; test -L /dev/stdout || exit 98; exit $status");
}

TEST(MorvakOutputTest, DevStdoutWritesToTheDescriptorThatIsStandardOutput) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  const auto sort_to = [&](const std::string& name) {
    return WithDevOfItsOwnWhenRoot(ShellQuoted(MorvakBinary()) + " " + ShellQuoted(dir / "in") + " " + name);
  };
  // A pipe as standard output.
  FILE* const pipe = ::popen(sort_to("/dev/stdout").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string piped;
  char buffer[256];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) piped.append(buffer, got);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_TRUE(SameBytes(piped, kSorted));
  // A regular file as standard output, reached through /dev/fd as well.
  for (const char* name : {"/dev/stdout", "/dev/fd/1"}) {
    RunOptions options;
    options.arguments = {"-c", sort_to(name)};
    const RunResult result = RunProgram("/bin/sh", options);
    EXPECT_EQ(result.exit_status, 0) << name << ": " << result.error_output;
    EXPECT_TRUE(SameBytes(result.output, kSorted)) << name;
  }
  EXPECT_TRUE(S_ISLNK(StatusOf("/dev/stdout").st_mode));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in"}));
}

// Sorting in place and over another file both keep the old file's permission bits, and as
// root its owner and group too; a second hard link to the old file keeps the old contents.
TEST(MorvakOutputTest, ReplacedFileKeepsModeAndOwnerAndLinksKeepOldContents) {
  const bool root = ::geteuid() == 0;
  const passwd* const nobody = ::getpwnam("nobody");
  for (const bool in_place : {true, false}) {
    TempDir dir;
    const std::string output = in_place ? dir / "in" : dir / "out";
    WriteFile(dir / "in", kInput);
    if (!in_place) WriteFile(output, "old\r\n");
    const std::string old_contents = ReadFile(output);
    ASSERT_EQ(::link(output.c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    if (root && nobody != nullptr) {
      ASSERT_EQ(::chown(output.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const struct stat before = StatusOf(output);

    const RunResult result = RunMorvak({dir / "in", output});
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    const struct stat after = StatusOf(output);
    EXPECT_TRUE(SameFile(output, kSorted));
    EXPECT_EQ(after.st_mode & 07777, 0640u) << in_place;
    EXPECT_EQ(after.st_uid, before.st_uid) << in_place;
    EXPECT_EQ(after.st_gid, before.st_gid) << in_place;
    EXPECT_TRUE(SameFile(dir / "link", old_contents)) << in_place;
  }
}

// Without /proc a nameless output could never be given a name: the result is made under a
// temporary name from the start, and a full disk removes that name again. Needs root for a
// private mount namespace.
TEST(MorvakOutputTest, WithoutProcTheOutputIsStillReplacedAndCleanedUp) {
  if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "needs root and unshare";
  if (kSanitizedBuild) GTEST_SKIP() << "the address sanitizer needs /proc";
  TempDir dir;
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "big", JoinedWithCrLf(GeneratedLines(20000, 4)));
  WriteFile(dir / "out", "old\r\n");
  const auto without_proc = [&](const std::string& command) {
    RunOptions options;
    options.arguments = {"-m", "sh", "-c", "umount -l /proc || exit 99; " + command};
    return RunProgram("/usr/bin/unshare", options);
  };
  const std::string morvak = "'" + MorvakBinary() + "' ";
  const RunResult probe = without_proc("true");
  if (probe.exit_status != 0) GTEST_SKIP() << "no private mount namespace: " << probe.error_output;

  RunResult result = without_proc("ulimit -f 64; exec " + morvak + "'" + (dir / "big") + "' '" + (dir / "out") + "'");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.error_output.find("File too large"), std::string::npos) << result.error_output;
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"big", "in", "out"}));
  EXPECT_TRUE(SameFile(dir / "out", "old\r\n"));

  result = without_proc("exec " + morvak + "'" + (dir / "in") + "' '" + (dir / "out") + "'");
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  EXPECT_TRUE(SameFile(dir / "out", kSorted));
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"big", "in", "out"}));

  // /dev/stdout then leads nowhere, and is not replaced: on a /dev of this namespace alone.
  result = without_proc("mount -t tmpfs tmpfs /dev && ln -s /proc/self/fd/1 /dev/stdout && " + morvak + "'" +
                        (dir / "in") + "' /dev/stdout; echo $?; ls -l /dev/stdout");
  EXPECT_EQ(result.output.substr(0, 3), "1\nl") << result.output;
}

// A symbolic link as OUTPUT stays; the file it leads to is made, or replaced.
TEST(MorvakOutputTest, SymbolicLinkStaysAndTheFileItLeadsToIsWritten) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("sub/target", (dir / "link").c_str()), 0);
  for (const bool target_exists : {false, true}) {
    const RunResult result = RunMorvak({dir / "in", dir / "link"});
    EXPECT_EQ(result.exit_status, 0) << result.error_output;
    EXPECT_TRUE(S_ISLNK(StatusOf(dir / "link").st_mode)) << target_exists;
    EXPECT_TRUE(SameFile(dir / "sub/target", kSorted)) << target_exists;
    EXPECT_EQ(ListDirectory(dir / "sub"), (std::vector<std::string>{"target"}));
  }
}

}  // namespace
}  // namespace morvak::tests
