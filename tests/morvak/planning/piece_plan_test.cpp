// When counting in pieces pays: for lines that repeat a lot and for lines that hardly ever
// repeat, but not for many distinct lines that recur all over the file while one table would
// hold them all; and when not even one table would, the pieces are no worse. And whether a
// table does better without an index: when at least half the lines it reads are distinct.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "morvak/common/progress.h"
#include "morvak/planning/input_file.h"
#include "morvak/planning/piece_bounds.h"
#include "morvak/planning/piece_plan.h"
#include "test_support.h"

namespace morvak::tests {
namespace {

constexpr std::size_t kFileBytes = 16 << 20;
constexpr std::size_t kPieces = 8;

// Lines drawn at random from `distinct` different ones, up to the size.
std::string LinesFrom(std::size_t distinct) {
  std::mt19937 random(9);
  std::string bytes;
  while (bytes.size() < kFileBytes) bytes += "w" + std::to_string(random() % distinct) + "\r\n";
  return bytes;
}

morvak::PiecesOutlook OutlookFor(const std::string& bytes, std::size_t memory_budget) {
  TempDir dir;
  WriteFile(dir / "in", bytes);
  morvak::Progress none;
  const morvak::InputFile input(dir / "in", "in", none);
  return morvak::LookAtPieces(input, morvak::PieceBounds(input, bytes.size(), kPieces), memory_budget,
                              morvak::ThreadCount());
}

bool PiecesPayFor(const std::string& bytes, std::size_t memory_budget) {
  return OutlookFor(bytes, memory_budget).count_in_pieces;
}

TEST(PiecePlanTest, PiecesPayUnlessEveryPieceWouldHoldWhatOneTableHolds) {
  constexpr std::size_t kMebibyte = 1 << 20;
  const std::string repeating = LinesFrom(1000);
  const std::string unique = LinesFrom(std::size_t{1} << 40);
  const std::string recurring = LinesFrom(200000);
  EXPECT_TRUE(PiecesPayFor(repeating, 128 * kMebibyte));
  EXPECT_TRUE(PiecesPayFor(unique, 1024 * kMebibyte));
  EXPECT_FALSE(PiecesPayFor(recurring, 128 * kMebibyte)) << "one table holds the 200,000 lines; eight would each hold most";
  EXPECT_TRUE(PiecesPayFor(recurring, 1024 * kMebibyte)) << "each piece's share is enough";
  EXPECT_TRUE(PiecesPayFor(recurring, 16 * kMebibyte)) << "even one table would spill";
}

TEST(PiecePlanTest, TablesGoWithoutIndexWhereMostLinesReadAreDistinct) {
  constexpr std::size_t kBudget = std::size_t{1} << 30;
  struct Case {
    std::size_t distinct;
    morvak::Repeats in_piece;
    morvak::Repeats in_file;
  };
  // 16 MB of lines of about nine bytes: 1.8 million in the file, 230,000 in a piece.
  for (const Case& c : {Case{1000, morvak::Repeats::kOften, morvak::Repeats::kOften},
                        Case{200000, morvak::Repeats::kSeldom, morvak::Repeats::kOften},
                        Case{std::size_t{1} << 40, morvak::Repeats::kSeldom, morvak::Repeats::kSeldom}}) {
    const std::string bytes = LinesFrom(c.distinct);
    const morvak::PiecesOutlook outlook = OutlookFor(bytes, kBudget);
    EXPECT_EQ(outlook.repeats_in_piece, c.in_piece) << c.distinct;
    EXPECT_EQ(outlook.repeats_in_file, c.in_file) << c.distinct;
    // A table without an index holds every line it reads, one with an index each distinct one.
    const double piece_lines = static_cast<double>(bytes.size()) / outlook.line_size / kPieces;
    const double held = static_cast<double>(outlook.lines_per_piece);
    if (c.in_piece == morvak::Repeats::kSeldom) {
      EXPECT_NEAR(held, piece_lines, piece_lines / 10) << c.distinct;
    } else {
      EXPECT_LT(held, piece_lines / 2) << c.distinct;
    }
  }
}

}  // namespace
}  // namespace morvak::tests
