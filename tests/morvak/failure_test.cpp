// Failures of the sort command: one line "morvak: ..." naming the file and the system's
// reason, exit status 1, no temporary file left and no old output that could pass for this
// run's, but never the input removed when it is also the output.
#include <gtest/gtest.h>

#include "morvak_runner.h"

namespace talverin::testing {
namespace {

constexpr rlim_t kSmallFileLimit = 64 * 1024;

void ExpectOneLineNaming(const RunResult& result, const std::string& file, const std::string& reason) {
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.error_output.rfind("morvak: ", 0), 0u) << result.error_output;
  EXPECT_NE(result.error_output.find(file), std::string::npos) << result.error_output;
  EXPECT_NE(result.error_output.find(reason), std::string::npos) << result.error_output;
  EXPECT_EQ(result.error_output.find('\n'), result.error_output.size() - 1) << result.error_output;
}

RunResult RunWithFileLimit(const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  options.file_size_limit = kSmallFileLimit;
  return RunProgram(MorvakBinary(), options);
}

TEST(MorvakFailureTest, MissingInputRemovesOldOutput) {
  TempDir dir;
  WriteFile(dir / "out", "stale\r\n");
  const RunResult result = RunMorvak({dir / "missing", dir / "out"});
  ExpectOneLineNaming(result, "missing", "No such file or directory");
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST(MorvakFailureTest, InputThatIsADirectoryFails) {
  TempDir dir;
  const RunResult result = RunMorvak({dir.path(), dir / "out"});
  ExpectOneLineNaming(result, dir.path(), "Is a directory");
  EXPECT_TRUE(ListDirectory(dir.path()).empty());
}

TEST(MorvakFailureTest, MissingOutputDirectoryCreatesNothing) {
  TempDir dir;
  WriteFile(dir / "in", "a\r\n");
  const RunResult result = RunMorvak({dir / "in", dir / "no/such/out"});
  ExpectOneLineNaming(result, "no/such/out", "No such file or directory");
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in"}));
}

TEST(MorvakFailureTest, MissingTempDirectoryFailsOnceARunIsSpilled) {
  TempDir dir;
  WriteFile(dir / "in", JoinedWithCrLf(GeneratedLines(20000, 3)));
  WriteFile(dir / "out", "stale\r\n");
  const RunResult result = RunMorvak({"-S64K", "-T", dir / "nowhere", dir / "in", dir / "out"});
  ExpectOneLineNaming(result, "nowhere", "No such file or directory");
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in"}));
}

TEST(MorvakFailureTest, FullDiskLeavesNoTemporaryFileAndNoOutput) {
  TempDir dir;
  WriteFile(dir / "in", JoinedWithCrLf(GeneratedLines(20000, 5)));
  // In memory the output write fails; with 64K the runs' writes fail first.
  for (const char* memory : {"-S1G", "-S64K"}) {
    WriteFile(dir / "out", "stale\r\n");
    const RunResult result = RunWithFileLimit({memory, dir / "in", dir / "out"});
    ExpectOneLineNaming(result, dir.path(), "File too large");
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in"})) << memory;
  }
}

TEST(MorvakFailureTest, FullDiskNeverRemovesTheInputWhenItIsTheOutput) {
  TempDir dir;
  const std::string input = JoinedWithCrLf(GeneratedLines(20000, 9));
  WriteFile(dir / "in", input);
  const RunResult result = RunWithFileLimit({dir / "in", dir / "in"});
  ExpectOneLineNaming(result, "in", "File too large");
  EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"in"}));
  EXPECT_TRUE(ReadFile(dir / "in") == input);
}

}  // namespace
}  // namespace talverin::testing
