// zanfo-cli: protects and restores files from a terminal or a script, in the
// same format as the Zanfo window.
#include "Cli.h"

int main(int argc, char** argv) { return zanfo::cli::Main(argc, argv); }
