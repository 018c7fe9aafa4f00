#pragma once
#include <atomic>

namespace zanfo {

// Set from a signal handler, a console's Ctrl-C or a Cancel button: a run
// then stops at its next read or buffer, raising Cancelled.
extern std::atomic<bool> cancelRequested;

}  // namespace zanfo
