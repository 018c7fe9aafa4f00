// Every test of this program starts from the state of a fresh start.
#include "support/FreshState.h"

namespace {
const bool installed = FreshState::Install();
}
