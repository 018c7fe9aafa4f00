#pragma once

namespace zanfo::cli {

// zanfo-cli as a whole: parses the arguments, runs, and returns the exit status.
int Main(int argc, char** argv);

}  // namespace zanfo::cli
