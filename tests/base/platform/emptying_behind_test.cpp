// Emptying a file beside other work: once settled the file is empty and its descriptor still
// writes from the start; a failed emptying is the error Settle gives, every time it is asked;
// nothing begun settles at once with no error.
#include "base/platform/emptying_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "test_support.h"

namespace platform {
namespace {

using ::tests::SameFile;
using ::tests::TempDir;
using ::tests::WriteFile;

TEST(EmptyingBehindTest, SettledFileIsEmptyAndWrittenFromItsStart) {
  TempDir dir;
  const std::string path = dir / "old";
  WriteFile(path, std::string(3 << 20, 'o'));
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  {
    EmptyingBehind emptying;
    emptying.Begin(fd);
    EXPECT_EQ(emptying.Settle(), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ASSERT_EQ(::write(fd, "new\r\n", 5), 5);
  }
  ::close(fd);
  EXPECT_TRUE(SameFile(path, "new\r\n"));
}

TEST(EmptyingBehindTest, FailureIsWhatSettleGivesEachTime) {
  TempDir dir;
  const std::string path = dir / "kept";
  WriteFile(path, "old\r\n");
  const int fd = ::open(path.c_str(), O_RDONLY);  // a file open for reading cannot be cut
  ASSERT_GE(fd, 0);
  EmptyingBehind emptying;
  emptying.Begin(fd);
  const SystemError error = emptying.Settle();
  EXPECT_TRUE(error == EINVAL || error == EBADF) << error;
  EXPECT_EQ(emptying.Settle(), error);
  ::close(fd);
  EXPECT_TRUE(SameFile(path, "old\r\n"));
}

TEST(EmptyingBehindTest, NothingBegunSettlesWithoutError) {
  EmptyingBehind emptying;
  EXPECT_EQ(emptying.Settle(), 0);
}

}  // namespace
}  // namespace platform
