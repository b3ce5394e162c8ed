// A helper thread that no signal is delivered to: it starts with every signal blocked, so a
// signal meant for the process still reaches the thread that handles it (or ignores it) as it
// would without the helper. The calling thread's own mask is as it was once the helper starts.
#pragma once

#include <functional>
#include <thread>

namespace platform {

// Runs `work` on a new thread with every signal blocked; joined when the result is destroyed.
// Throws std::system_error when the system has no thread to give, the mask set back.
std::jthread StartQuietThread(std::function<void()> work);

}  // namespace platform
