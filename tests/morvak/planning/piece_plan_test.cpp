// When counting in pieces pays: for lines that repeat a lot and for lines that hardly ever
// repeat, but not for many distinct lines that recur all over the file while one table would
// hold them all; and when not even one table would, the pieces are no worse.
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

bool PiecesPayFor(const std::string& bytes, std::size_t memory_budget) {
  TempDir dir;
  WriteFile(dir / "in", bytes);
  morvak::Progress none;
  const morvak::InputFile input(dir / "in", "in", none);
  return morvak::LookAtPieces(input, morvak::PieceBounds(input, bytes.size(), kPieces), memory_budget).count_in_pieces;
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

}  // namespace
}  // namespace morvak::tests
