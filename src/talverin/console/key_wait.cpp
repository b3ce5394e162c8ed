#include "talverin/console/key_wait.h"

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "base/lines/line_ends.h"
#include "base/platform/standard_streams.h"
#include "base/platform/terminal.h"

namespace talverin {
namespace {

constexpr std::string_view kKeyPrompt = "Hit any key to return to system";
// Long enough that a key held down as the report appears is not taken as the answer.
constexpr std::chrono::milliseconds kPauseBeforeKey{500};

}  // namespace

void WaitForKey(Console& console) {
  if (!console.AtTerminal()) return;
  // The mode is switched before the prompt, so keys typed during the pause are not echoed.
  platform::KeyReadingMode key_mode(platform::kStandardInput);
  console.WritePlain(std::string(lines::kLineEnd) + std::string(kKeyPrompt));
  std::this_thread::sleep_for(kPauseBeforeKey);
  key_mode.DiscardTypedKeys();
  key_mode.ReadOneKey();
  key_mode.DiscardTypedKeys();
  console.WritePlain(lines::kLineEnd);
}

}  // namespace talverin
