/*
 * Words the two failures of a text: a charge the store has no room for, where `held` leaves out
 * what the failing charge itself held before, and a length above 32,767 bytes.
 */
#include "talverin/store/text_store.h"

#include <string>

#include "base/text/shown_text.h"

namespace talverin {

void StoreCharge::FailStoreFull(std::size_t length, std::size_t held, Operation operation) {
  Fail(ErrorNumber::kOutOfStringSpace, operation,
       "a text of " + text::Grouped(length) + " bytes does not fit the text store of " +
           text::Grouped(TextStore::kCapacity) + " bytes beside the " + text::Grouped(held) + " in use");
}

void FailJoinTooLong(std::size_t length, Operation operation) {
  Fail(ErrorNumber::kIllegalFunctionCall, operation,
       "a text of " + text::Grouped(length) + " bytes would be longer than " + text::Grouped(TextStore::kMaxTextLength));
}

}  // namespace talverin
