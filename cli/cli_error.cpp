/*
 * Prints the commands' messages on standard error.
 */
#include "cli/cli_error.h"

#include <cstdio>

namespace zuv::cli {

// Passed through %s, so a % in message stays literal.
void ReportError(const std::string& message) { std::fprintf(stderr, "zuv: %s\n", message.c_str()); }

}  // namespace zuv::cli
