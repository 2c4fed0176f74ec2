// The closing part of zuv --help: the exit statuses and an example of each subcommand.
#pragma once

#include <string>

namespace zuv::cli {

std::string GeneralHelpFooter();

}  // namespace zuv::cli
