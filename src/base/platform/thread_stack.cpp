#include "base/platform/thread_stack.h"

#include <pthread.h>

namespace platform {
namespace {

// What the C library takes when the soft stack limit does not say: 8 MiB.
constexpr std::size_t kUsualStackBytes = std::size_t{8} << 20;

}  // namespace

std::size_t ThreadStackBytes() {
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) != 0) return kUsualStackBytes;
  std::size_t stack = 0;
  std::size_t guard = 0;
  const bool known = ::pthread_attr_getstacksize(&attributes, &stack) == 0 && ::pthread_attr_getguardsize(&attributes, &guard) == 0;
  ::pthread_attr_destroy(&attributes);
  return known && stack != 0 ? stack + guard : kUsualStackBytes;
}

}  // namespace platform
