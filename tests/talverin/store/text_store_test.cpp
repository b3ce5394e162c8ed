// The rule the fast paths rely on, CanHold, against the charges it stands for: where it says
// that texts fit, charging them succeeds, and where it says not, the last charge fails and
// leaves the store as it was. LongestHeld is the longest length CanHold allows.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "failure_of.h"
#include "talverin/store/text_store.h"

namespace talverin {
namespace {

// Whether `texts` charges of `length` bytes each are taken beside a charge of `held` bytes; the
// store is left as it was found either way.
bool ChargesFit(std::size_t held, std::size_t texts, std::size_t length) {
  TextStore store;
  StoreCharge before(&store);
  before.Hold(held, Operation::kHoldWord);
  std::vector<std::unique_ptr<StoreCharge>> charges;
  bool fitted = true;
  try {
    for (std::size_t i = 0; i < texts; ++i) {
      charges.push_back(std::make_unique<StoreCharge>(&store));
      charges.back()->Hold(length, Operation::kHoldWord);
    }
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.number(), ErrorNumber::kOutOfStringSpace);
    fitted = false;
  }
  charges.clear();
  EXPECT_EQ(store.InUse(), TextStore::CostOf(held));
  return fitted;
}

TEST(TextStore, CanHoldSaysWhetherTheChargesFit) {
  // Beside nothing, the command tail, the longest line, and with the store full.
  for (const std::size_t held : {std::size_t{0}, std::size_t{9}, std::size_t{32766}, std::size_t{65516}}) {
    TextStore store;
    StoreCharge charge(&store);
    charge.Hold(held, Operation::kHoldWord);
    for (const std::size_t texts : {1, 2, 3}) {
      const std::size_t longest = store.LongestHeld(texts);
      EXPECT_TRUE(store.CanHold(texts, longest)) << held << " " << texts;
      EXPECT_FALSE(store.CanHold(texts, longest + 1)) << held << " " << texts;
      for (const std::size_t length : {std::size_t{0}, longest, longest + 1}) {
        EXPECT_EQ(ChargesFit(held, texts, length), store.CanHold(texts, length)) << held << " " << texts << " " << length;
      }
    }
  }
}

}  // namespace
}  // namespace talverin
