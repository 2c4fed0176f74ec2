// The kernel's own reading of the processor, from /proc/cpuinfo (Linux only): what the
// engine's processor texts are checked against.
#pragma once

#include <fstream>
#include <string>

namespace zuv::testing {

// The value of the first "key<tabs>: value" line of /proc/cpuinfo, or "" when there is none.
inline std::string CpuinfoField(const std::string& key) {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || line.compare(0, key.size(), key) != 0) continue;
    if (line.find_first_not_of(" \t", key.size()) != colon) continue;
    return colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  return "";
}

// text without its leading and trailing blanks: the kernel trims the brand text, the
// engine gives it as the processor does.
inline std::string TrimmedBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace zuv::testing
