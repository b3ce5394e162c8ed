// What written files hold, and the failures of opening, writing and closing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

#include "failure_of.h"
#include "talverin/files/text_line_file.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::FailureOf;
using tests::FileExists;
using tests::ReadFile;
using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

TEST(Writing, LinesEndInCrLfAndBytesPassUnchanged) {
  TempDir dir;
  TextLineFile& file = TextLineFile::OpenForWriting(dir / "out");
  EXPECT_TRUE(FileExists(dir / "out"));  // created at once, before anything is written
  file.WriteLine("");
  file.WriteLine("abc");
  file.WriteLine(std::string("\r\n\0\x1a\xff", 5));
  std::string expected = "\r\nabc\r\n" + std::string("\r\n\0\x1a\xff", 5) + "\r\n";
  // Long lines, one of which runs across the end of the first block.
  for (int i = 0; i < 9; ++i) {
    const std::string long_line(32766, static_cast<char>('k' + i));
    file.WriteLine(long_line);
    expected += long_line + "\r\n";
  }
  file.Close();
  EXPECT_TRUE(SameFile(dir / "out", expected));
}

using Emptying = TextLineFile::Emptying;
constexpr Emptying kEmptyings[] = {Emptying::kAtOnce, Emptying::kBesideFirstBlock};
constexpr std::size_t kBlock = TextLineFile::kBlockSize;

// Whatever the old file held, longer or shorter than what is written, the file closed holds
// exactly what was written, nothing when nothing was.
TEST(Writing, TakingOverAFileLeavesExactlyWhatIsWritten) {
  for (const Emptying emptying : kEmptyings) {
    for (const std::size_t old_size : {std::size_t{1000}, 3 * kBlock}) {
      for (const std::size_t lines : {std::size_t{0}, std::size_t{1}, kBlock / 4}) {
        TempDir dir;
        WriteFile(dir / "old", std::string(old_size, 'o'));
        TextLineFile& file = TextLineFile::OpenForWriting(dir / "old", kUnsortedWordFileOperations, emptying);
        std::string expected;
        for (std::size_t i = 0; i < lines; ++i) {
          file.WriteLine("new");
          expected += "new\r\n";
        }
        file.Close();
        EXPECT_TRUE(SameFile(dir / "old", expected)) << static_cast<int>(emptying) << " " << old_size << " " << lines;
      }
    }
  }
}

// Emptied beside the first block's work, the old contents may stay until the first block is
// handed over; from then on the file holds only whole blocks of what was written.
TEST(Writing, FileEmptiedBesideHoldsOnlyNewBlocksFromTheFirstHandOver) {
  TempDir dir;
  WriteFile(dir / "old", std::string(3 * kBlock, 'o'));
  TextLineFile& file =
      TextLineFile::OpenForWriting(dir / "old", kUnsortedWordFileOperations, Emptying::kBesideFirstBlock);
  const std::string line = "abcdefgh";  // 10 bytes with its line end
  std::string expected;
  while (expected.size() <= kBlock) {
    file.WriteLine(line);
    expected += line + "\r\n";
  }
  EXPECT_TRUE(SameFile(dir / "old", expected.substr(0, kBlock)));
  file.Close();
  EXPECT_TRUE(SameFile(dir / "old", expected));
}

TEST(Writing, CloseAllKeepsEveryLineWrittenBeforeAFailure) {
  for (const Emptying emptying : kEmptyings) {
    TempDir dir;
    WriteFile(dir / "out", std::string(2 * kBlock, 'o'));
    TextLineFile& file = TextLineFile::OpenForWriting(dir / "out", kUnsortedWordFileOperations, emptying);
    for (int i = 0; i < 100; ++i) file.WriteLine("line");
    TextStore store;
    EXPECT_EQ(FailureOf([&] { TextLineFile::OpenForReading(store, dir / "missing"); }), ErrorNumber::kFileNotFound);
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "line\r\n";
    EXPECT_TRUE(SameFile(dir / "out", expected)) << static_cast<int>(emptying);
  }
}

TEST(Writing, AFileOpenForReadingIsNotOpenedForWritingUnderAnyName) {
  TempDir dir;
  WriteFile(dir / "book.txt", "keep\r\n");
  TextStore store;
  EXPECT_EQ(FailureOf([&] {
              TextLineFile::OpenForReading(store, dir / "book.txt");
              TextLineFile::OpenForWriting(dir / "BOOK.TXT");
            }),
            ErrorNumber::kFileAlreadyOpen);
  EXPECT_TRUE(SameFile(dir / "book.txt", "keep\r\n"));
}

// A file being written lags by whole blocks: a full block goes to the system when the next
// byte is written, the rest when the file is closed.
TEST(Writing, AFileBeingWrittenHoldsWholeBlocksUntilClosed) {
  TempDir dir;
  const std::string line = "abcdefgh";  // 10 bytes with its line end
  TextLineFile& file = TextLineFile::OpenForWriting(dir / "out");
  std::string expected;
  for (std::size_t given = 0; given < 2 * kBlock + 500; given += line.size() + 2) {
    file.WriteLine(line);
    expected += line + "\r\n";
    ASSERT_EQ(std::filesystem::file_size(dir / "out"), (expected.size() - 1) / kBlock * kBlock) << given;
  }
  file.Close();
  EXPECT_TRUE(SameFile(dir / "out", expected));
}

// A file size limit for this process while it lives, with SIGXFSZ ignored, so a write past it
// is cut short with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_handler_)(int);
};

// The lines are written a block at a time, so a write the system cuts short shows at the call
// that handed a block over: the WriteLine that went past a full block, or Close for the rest;
// the failure names writing or closing the file.
TEST(Writing, WriteCutShortIsDiskFullAtTheCallThatHandedTheBlockOver) {
  const std::string line = "abcdefgh";  // 10 bytes with its line end
  for (const std::size_t lines : {std::size_t{200}, 2 * kBlock / 10}) {
    TempDir dir;
    std::size_t given = 0;
    std::optional<Operation> failing;
    {
      const FileSizeLimit limit(1000);
      TextLineFile& file = TextLineFile::OpenForWriting(dir / "out");
      try {
        for (; given < lines * 10; given += 10) file.WriteLine(line);
        file.Close();
      } catch (const Failure& failure) {
        EXPECT_EQ(failure.number(), ErrorNumber::kDiskFull);
        failing = failure.operation();
      }
      TextLineFile::CloseAll();
    }
    // The file holds what the system took, up to the limit.
    std::string lines_up_to_limit;
    while (lines_up_to_limit.size() < 1000) lines_up_to_limit += line + "\r\n";
    EXPECT_TRUE(SameFile(dir / "out", lines_up_to_limit.substr(0, 1000)));
    if (lines == 200) {
      EXPECT_EQ(failing, Operation::kCloseUnsortedWordFile);
    } else {
      EXPECT_EQ(failing, Operation::kWriteUnsortedWordFile);
      EXPECT_EQ(given, kBlock / 10 * 10);  // the line that went past the block's last byte
    }
  }
}

struct OpenCase {
  const char* name;
  bool for_writing;
  std::string file_name;  // inside the test's directory, which holds one file "file"
  ErrorNumber expected;
  bool as_given = false;  // the name is used as it stands, outside the test's directory
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenFailures : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenFailures, EndTheRunWithTheirMessage) {
  TempDir dir;
  WriteFile(dir / "file", "x\r\n");
  const std::string& given = GetParam().file_name;
  const std::string name = GetParam().as_given ? given : dir / given;
  TextStore store;
  EXPECT_EQ(FailureOf([&] {
              if (GetParam().for_writing) {
                TextLineFile::OpenForWriting(name);
              } else {
                TextLineFile::OpenForReading(store, name);
              }
            }),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OpenFailures,
    ::testing::Values(
        OpenCase{"EmptyName", false, "", ErrorNumber::kBadFileNameOrNumber, true},
        OpenCase{"Missing", false, "nothing", ErrorNumber::kFileNotFound},
        OpenCase{"MissingDirectory", false, "no/such", ErrorNumber::kPathNotFound},
        OpenCase{"MissingDirectoryForWriting", true, "no/such", ErrorNumber::kPathNotFound},
        OpenCase{"FileAsDirectory", false, "file/x", ErrorNumber::kPathNotFound},
        OpenCase{"DirectoryForReading", false, ".", ErrorNumber::kPathFileAccessError},
        OpenCase{"DirectoryForWriting", true, ".", ErrorNumber::kPathFileAccessError},
        OpenCase{"PlusSign", false, "a+b", ErrorNumber::kBadFileName},
        OpenCase{"Semicolon", true, "a;b", ErrorNumber::kBadFileName},
        OpenCase{"Tab", false, "\tfile", ErrorNumber::kBadFileName},
        OpenCase{"WildcardInLastComponent", false, "fi*e", ErrorNumber::kBadFileName},
        OpenCase{"ComponentTooLong", false, std::string(256, 'n'), ErrorNumber::kBadFileName},
        OpenCase{"NameTooLong", true, std::string(4000, 'n') + "/" + std::string(100, 'n'), ErrorNumber::kBadFileName},
        OpenCase{"ColonAfterTheStart", false, "C:file", ErrorNumber::kBadFileName},
        OpenCase{"Drive", false, "C:FILE", ErrorNumber::kDeviceUnavailable, true},
        OpenCase{"DriveForWriting", true, "d:out", ErrorNumber::kDeviceUnavailable, true},
        OpenCase{"DriveWithBadByte", false, "C:a|b", ErrorNumber::kBadFileName, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFailures, WildcardInADirectoryPartIsOnlyAMissingPath) {
  TextStore store;
  EXPECT_EQ(FailureOf([&] { TextLineFile::OpenForReading(store, "no*such/file"); }), ErrorNumber::kPathNotFound);
}

}  // namespace
}  // namespace talverin
