#include "io.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>

#include "cli_error.h"
#include "exit_status.h"
#include "platform/terminal.h"

namespace zuv::cli {
namespace {

namespace fs = std::filesystem;

std::string LastErrorText() { return std::error_code(errno, std::generic_category()).message(); }

// A symbolic link stays a link: the file it points to is the one replaced.
std::string ReplacementTarget(const std::string& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path target = fs::canonical(path, error);
  return error ? path : target.string();
}

}  // namespace

Input::Input(const Operand& operand) : name_(operand.SourceName()) {
  if (operand.source.empty()) {
    platform::UseBinaryMode(platform::StandardStream::Input);
    return;
  }
  if (!file_.Open(operand.source.c_str(), "rb")) throw CliError(kExitNoInput, name_ + ": " + LastErrorText());
  size_ = file_.Size();
}

std::size_t Input::Read(char* buffer, std::size_t size) {
  const std::size_t count = file_.IsOpen() ? file_.Read(buffer, size) : std::fread(buffer, 1, size, stdin);
  const bool failed = file_.IsOpen() ? file_.Failed() : std::ferror(stdin) != 0;
  if (failed) throw CliError(kExitNoInput, name_ + ": " + LastErrorText());
  return count;
}

std::string Input::ReadAll() {
  std::string data;
  if (size_) data.reserve(static_cast<std::size_t>(*size_));
  char chunk[65536];
  while (const std::size_t count = Read(chunk, sizeof chunk)) data.append(chunk, count);
  return data;
}

Output::Output(const Operand& operand, OutputStatuses statuses, std::size_t longestPath)
    : name_(operand.OutputName()), statuses_(statuses) {
  if (operand.output.empty()) {
    platform::UseBinaryMode(platform::StandardStream::Output);
    return;
  }
  replacement_ = std::make_unique<platform::FileReplacement>();
  if (const std::error_code error = replacement_->Create(ReplacementTarget(operand.output), longestPath)) {
    Fail(statuses_.cannotCreate, error);
  }
}

void Output::Fail(int status, const std::error_code& error) const {
  throw CliError(status, name_ + ": " + error.message());
}

std::uint64_t Output::Size() const { return replacement_ ? replacement_->Size().value_or(0) : 0; }

void Output::Write(std::string_view data) {
  if (replacement_) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    if (const std::error_code error = replacement_->Write(std::span(bytes, data.size()))) {
      Fail(statuses_.cannotWrite, error);
    }
    return;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
  if (!written || std::fflush(stdout) != 0) Fail(statuses_.cannotWrite, std::error_code(errno, std::generic_category()));
}

void Output::Commit(const Operand& operand) {
  if (!replacement_) return;
  const std::error_code attributes = operand.source.empty() ? replacement_->UseDestinationPermissions()
                                                            : replacement_->CopyAttributesFrom(operand.source);
  if (attributes) Fail(statuses_.cannotWrite, attributes);
  if (const std::error_code error = replacement_->Commit()) Fail(statuses_.cannotWrite, error);
}

}  // namespace zuv::cli
