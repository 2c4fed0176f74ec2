// Input and output of the codec commands. Failures throw CliError.
#pragma once

#include <string>
#include <string_view>

namespace zuv::cli {

// The whole content of the file at path, or of standard input when path is empty or "-".
std::string ReadInput(const std::string& path);

// Writes data to standard output when path is empty or "-". Otherwise the data go to a
// temporary file in the same folder, which then replaces path in one step: path is
// either left as it was or holds all of data, never a part.
void WriteOutput(const std::string& path, std::string_view data);

}  // namespace zuv::cli
