// gzip's own way of naming what to do: "zuv -d F.gz" for "zuv gunzip F.gz", -t for test
// and -l for list, as flags anywhere among the options (also within "-dc").
#pragma once

#include <string>
#include <vector>

namespace zuv::cli {

// The command line with -d, --decompress, --uncompress, -t, --test, -l and --list taken out
// of the options and their command put in front of them, when the first argument is an
// option rather than a command (-l before -t before -d, as gzip). Other command lines come
// back as they are.
std::vector<std::string> WithCommandForGzipFlags(std::vector<std::string> arguments);

}  // namespace zuv::cli
