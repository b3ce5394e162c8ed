// The first split of a large sort, on several threads: every value ends in the group of its
// byte, the groups in byte order, none lost or doubled, whatever the spread of byte values and
// however many threads share the work, rounds that leave values behind included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "morvak/counting/split_on_threads.h"

namespace morvak::tests {
namespace {

struct Value {
  std::uint32_t id;
  std::uint8_t byte;
};

struct SpreadCase {
  std::string name;
  std::size_t values;
  std::function<std::uint8_t(std::size_t, std::mt19937_64&)> byte_at;
};

const std::vector<SpreadCase> kSpreads = {
    {"even spread", 1 << 20, [](std::size_t, std::mt19937_64& random) { return static_cast<std::uint8_t>(random()); }},
    {"one byte value", 300000, [](std::size_t, std::mt19937_64&) { return std::uint8_t{'e'}; }},
    {"two values in turn", 300000,
     [](std::size_t i, std::mt19937_64&) { return static_cast<std::uint8_t>(i % 2 ? 'a' : 'z'); }},
    {"most in one group", 500000,
     [](std::size_t, std::mt19937_64& random) {
       return static_cast<std::uint8_t>(random() % 10 == 0 ? random() : 's');
     }},
    {"in order already", 400000,
     [](std::size_t i, std::mt19937_64&) { return static_cast<std::uint8_t>(i * 256 / 400000); }},
    {"in reverse order", 400000,
     [](std::size_t i, std::mt19937_64&) { return static_cast<std::uint8_t>(255 - i * 256 / 400000); }},
    {"halves swapped", 400000,
     [](std::size_t i, std::mt19937_64&) { return static_cast<std::uint8_t>(i < 200000 ? 'z' : 'a'); }},
    // On two threads, the first finds its stripe of group z full of its own values and the
    // second its stripe of group a: the values left over wait for the next round.
    {"quarters", 400000,
     [](std::size_t i, std::mt19937_64&) { return static_cast<std::uint8_t>((i / 100000) % 2 == 0 ? 'z' : 'a'); }},
    {"letters, as words begin", 600000,
     [](std::size_t, std::mt19937_64& random) { return static_cast<std::uint8_t>('a' + random() % 26); }},
    {"fewer than a round on threads", 5000,
     [](std::size_t, std::mt19937_64& random) { return static_cast<std::uint8_t>(random()); }},
    {"one value", 1, [](std::size_t, std::mt19937_64&) { return std::uint8_t{7}; }},
    {"none", 0, [](std::size_t, std::mt19937_64&) { return std::uint8_t{0}; }},
};

TEST(SplitOnThreadsTest, EveryValueEndsInItsGroupInByteOrder) {
  for (const SpreadCase& spread : kSpreads) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      const std::string name = spread.name + ", " + std::to_string(threads) + " threads";
      std::mt19937_64 random(spread.values + threads);
      std::vector<Value> values;
      for (std::size_t i = 0; i < spread.values; ++i)
        values.push_back({static_cast<std::uint32_t>(i), spread.byte_at(i, random)});
      // The model: a stable sort by byte gives each group's values and the groups' bounds.
      std::vector<Value> expected = values;
      std::stable_sort(expected.begin(), expected.end(),
                       [](const Value& a, const Value& b) { return a.byte < b.byte; });

      const GroupCounts counts = SplitOnThreads(
          values.data(), values.data() + values.size(), [](const Value& value) { return value.byte; }, threads);

      std::size_t begin = 0;
      for (std::size_t v = 0; v < kSplitValues; ++v) {
        const auto group_end = std::upper_bound(expected.begin(), expected.end(), v,
                                                [](std::size_t b, const Value& value) { return b < value.byte; });
        const std::size_t end = static_cast<std::size_t>(group_end - expected.begin());
        ASSERT_EQ(counts[v], end - begin) << name << ", group " << v;
        std::vector<std::uint32_t> got;
        std::vector<std::uint32_t> want;
        for (std::size_t i = begin; i < end; ++i) {
          ASSERT_EQ(values[i].byte, v) << name << ", place " << i;
          got.push_back(values[i].id);
          want.push_back(expected[i].id);
        }
        std::sort(got.begin(), got.end());
        ASSERT_TRUE(got == want) << name << ", group " << v;
        begin = end;
      }
    }
  }
}

}  // namespace
}  // namespace morvak::tests
