#include "Cancel.h"

namespace zanfo {

std::atomic<bool> cancelRequested{false};

}  // namespace zanfo
