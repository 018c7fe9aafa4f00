#pragma once
#include <string>
#include <utility>

#include "Age.h"

namespace zanfo::age {

// A file that breaks the rules: raised inside the reader, returned as an Outcome.
struct Broken {
    Failure failure;
    std::string reason;  // in English; zanfo-cli says it in the user's language
};
[[noreturn]] inline void Break(Failure failure, std::string reason) { throw Broken{failure, std::move(reason)}; }

}  // namespace zanfo::age
