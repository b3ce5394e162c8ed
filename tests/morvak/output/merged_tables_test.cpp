// The lines of several sorted tables merged as they are written: in every layout, the bytes
// of one sorted sequence of the distinct lines of all tables, each with the sum of its counts,
// wherever the segments are cut (lines many tables hold, tables of very different sizes, an
// empty table, lines that share long beginnings), on several threads and on one, from
// counted lines and from the held lines of tables without an index; and a line whose records
// outgrow any buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/platform/posix_file.h"
#include "morvak/common/file_writer.h"
#include "morvak/common/threads.h"
#include "morvak/output/merged_tables.h"
#include "test_support.h"

namespace morvak::tests {
namespace {

using morvak::CountedLine;
using morvak::RecordLayout;

// As small as the segments' buffers get, so that the lines make many segments.
constexpr std::size_t kSmallBudget = 0;
constexpr std::size_t kWriterBuffer = 4096;

// What each layout must give for the distinct lines and their summed counts, from the model.
std::string Expected(const std::map<std::string, std::uint64_t>& counts, RecordLayout layout) {
  std::string bytes;
  for (const auto& [line, count] : counts) {
    if (layout == RecordLayout::kCounted) {
      char field[32];
      std::snprintf(field, sizeof field, "%7" PRIu64 " ", count);
      bytes += field;
    }
    const std::uint64_t copies = layout == RecordLayout::kEveryCopy ? count : 1;
    for (std::uint64_t i = 0; i < copies; ++i) bytes += line + "\r\n";
  }
  return bytes;
}

class MergedTablesTest : public ::testing::Test {
 protected:
  template <typename Line>
  std::string Written(const std::vector<std::vector<Line>>& tables, RecordLayout layout,
                      morvak::ThreadCount threads = morvak::ThreadCount()) {
    std::vector<std::span<const Line>> spans(tables.begin(), tables.end());
    const platform::OpenResult out = platform::CreateOrTruncateForWriting(dir_ / "out");
    {
      morvak::FileWriter writer(out.fd, "cannot write", "out", kWriterBuffer, threads);
      morvak::WriteMergedTables(spans, {layout}, kSmallBudget, threads, writer);
      writer.Flush();
    }
    platform::CloseFile(out.fd);
    return ReadFile(dir_ / "out");
  }

  // Each table's lines sorted by std::sort, as a sorted table gives them.
  static void SortTables(std::vector<std::vector<CountedLine>>& tables) {
    for (auto& table : tables) {
      std::sort(table.begin(), table.end(), [](const CountedLine& a, const CountedLine& b) { return a.text() < b.text(); });
    }
  }

  template <typename Line>
  void ExpectEveryLayout(const std::vector<std::vector<Line>>& tables,
                         const std::map<std::string, std::uint64_t>& counts, const std::string& name) {
    for (const RecordLayout layout : {RecordLayout::kEveryCopy, RecordLayout::kOnce, RecordLayout::kCounted}) {
      for (const unsigned threads : {0u, 1u}) {
        EXPECT_TRUE(SameBytes(Written(tables, layout, morvak::ThreadCount(threads)), Expected(counts, layout)))
            << name << ", layout " << static_cast<int>(layout) << ", thread limit " << threads;
      }
    }
  }

  TempDir dir_;
};

TEST_F(MergedTablesTest, GiveTheDistinctLinesOfAllTablesWithTheirCountsAdded) {
  // Lines from an alphabet with bytes above 0x7F, many sharing beginnings longer than sixteen
  // bytes; each put in one to three of five tables of very different sizes, the last empty.
  constexpr char kAlphabet[] = "ab\x7f\x80\xff";
  std::mt19937 random(5);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 40000; ++i) {
    std::string line(random() % 24, 'p');
    for (char& c : line) c = random() % 3 == 0 ? 'p' : kAlphabet[random() % 5];
    texts.push_back(std::string(random() % 2 == 0 ? 18 : 0, 'q') + line);
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  const std::size_t shares[] = {8, 4, 2, 1, 0};
  std::vector<std::vector<CountedLine>> tables(std::size(shares));
  std::map<std::string, std::uint64_t> counts;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::size_t placed = 0;
    for (std::size_t t = 0; t < tables.size(); ++t) {
      if (random() % 15 >= shares[t] || placed == 3) continue;
      const std::uint64_t count = 1 + random() % 3;
      tables[t].push_back({texts[i].data(), texts[i].size(), count, 0});
      counts[texts[i]] += count;
      ++placed;
    }
  }
  SortTables(tables);
  ExpectEveryLayout(tables, counts, "five tables");
  // The same tables as tables without an index hold them: each line as often as it was counted.
  std::vector<std::vector<morvak::HeldLine>> held(tables.size());
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (const CountedLine& line : tables[t]) held[t].insert(held[t].end(), line.count, morvak::HeldLineAt(line.bytes, line.length));
  }
  ExpectEveryLayout(held, counts, "five tables of held lines");
}

TEST_F(MergedTablesTest, LineWhoseRecordsOutgrowEveryBufferGoesOutWhole) {
  const std::string often = "often";
  const std::string other = "other";
  const std::string lone = "lone";
  std::vector<std::vector<CountedLine>> tables = {
      {{often.data(), often.size(), 1'000'000, 0}, {other.data(), other.size(), 1, 0}},
      {{lone.data(), lone.size(), 2, 0}, {often.data(), often.size(), 5, 0}},
  };
  SortTables(tables);
  ExpectEveryLayout(tables, {{often, 1'000'005}, {other, 1}, {lone, 2}}, "one line very often");
}

}  // namespace
}  // namespace morvak::tests
