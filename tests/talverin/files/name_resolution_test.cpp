// Names match files without regard to letter case, component by component; a file to be
// created keeps the name as formed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/platform/path_resolver.h"
#include "talverin/files/text_line_file.h"
#include "test_support.h"

namespace talverin {
namespace {

using tests::ListDirectory;
using tests::ReadFile;
using tests::SameFile;
using tests::TempDir;
using tests::WriteFile;

TEST(NameResolution, CapitalNamesOpenSmallLetterFilesInEveryComponent) {
  TempDir dir;
  ::mkdir((dir / "Sub").c_str(), 0755);
  WriteFile(dir / "Sub/book.txt", "word\r\n");
  std::string upper = dir.path();
  upper += "/SUB/BOOK.TXT";
  TextStore store;
  TextLineFile& file = TextLineFile::OpenForReading(store, upper);
  EXPECT_EQ(file.ReadLine(), "word");
  file.Close();
}

TEST(NameResolution, ExactSpellingWinsThenLowestInByteOrder) {
  TempDir dir;
  WriteFile(dir / "book", "");
  WriteFile(dir / "Book", "");
  WriteFile(dir / "BOOK", "");
  EXPECT_EQ(platform::ResolveName(dir / "Book").path, dir / "Book");
  EXPECT_EQ(platform::ResolveName(dir / "bOOK").path, dir / "BOOK");  // 'B' < 'b'
}

TEST(NameResolution, NewFileIsCreatedUnderTheNameAsFormed) {
  TempDir dir;
  TextLineFile::OpenForWriting(dir / "BOOK.uw").Close();
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"BOOK.uw"});
  // Written again under another case, the existing file is taken over.
  TextLineFile& again = TextLineFile::OpenForWriting(dir / "book.UW");
  again.WriteLine("x");
  again.Close();
  EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"BOOK.uw"});
  EXPECT_TRUE(SameFile(dir / "BOOK.uw", "x\r\n"));
}

}  // namespace
}  // namespace talverin
