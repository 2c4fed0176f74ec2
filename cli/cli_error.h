// A failure that ends a zuv command with a message and an exit status.
#pragma once

#include <stdexcept>
#include <string>

namespace zuv::cli {

class CliError : public std::runtime_error {
 public:
  CliError(int exitStatus, const std::string& message) : std::runtime_error(message), exitStatus_(exitStatus) {}
  int ExitStatus() const { return exitStatus_; }

 private:
  int exitStatus_;
};

// Writes "zuv: message" as one line on standard error.
void ReportError(const std::string& message);

}  // namespace zuv::cli
