/*
 * Moves the bytes of one FILE between the system and a command. Input reads from a file or
 * standard input, piecemeal or, through ReadAll, into one growing WholeInput block. Output writes
 * either straight to standard output or into a FileReplacement, and there the result gets its
 * final name only in Commit, which has to come after the last write. Each failure becomes a
 * CliError that carries the stream's name and an exit status.
 */
#include "cli/io.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <span>

#include "cli/cli_error.h"
#include "cli/exit_status.h"
#include "format/container.h"
#include "platform/tool/terminal.h"

namespace zuv::cli {
namespace {

// A pipe's data comes in a block of this size first, which then doubles while it fills.
constexpr std::size_t kFirstPipeBlock = std::size_t{1} << 20;
// The most ReadAll reads: one byte more than a container holds tells that the input is too
// long for one.
constexpr std::size_t kMostRead = std::size_t{format::kLargestDeclaredLength} + 1;

// Reads errno, so it must be called before anything else that may change it.
std::string LastErrorText() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

// The block comes from realloc, so it has to go back through free, not delete.
void WholeInput::Free::operator()(std::uint8_t* data) const { std::free(data); }

std::span<const std::uint8_t> WholeInput::Bytes() const { return {data_.get(), size_}; }

std::string_view WholeInput::Text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }

void WholeInput::Release() {
  data_.reset();
  size_ = 0;
  capacity_ = 0;
}

void WholeInput::Reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  // On failure realloc keeps the old block, which data_ still owns.
  void* grown = std::realloc(data_.get(), capacity);
  if (!grown) throw std::bad_alloc();
  // realloc has already freed or moved the old block, so data_ must let go of it first; reset
  // alone would free it a second time.
  static_cast<void>(data_.release());
  data_.reset(static_cast<std::uint8_t*>(grown));
  capacity_ = capacity;
}

void WholeInput::Append(std::string_view data) {
  // May move the block, so data must not point into this same content, and spans taken earlier are
  // no longer valid.
  Reserve(size_ + data.size());
  std::copy(data.begin(), data.end(), Spare().begin());
  Grew(data.size());
}

void ThrowTooLarge(const std::string& name, std::optional<std::uint64_t> size) {
  const std::string largest = std::to_string(format::kLargestDeclaredLength);
  const std::string length = size ? std::to_string(*size) : "more than " + largest;
  throw CliError(kExitInputTooLarge,
                 name + ": too large for a container: " + length + " bytes; a container holds at most " + largest);
}

Input::Input(const Operand& operand) : name_(operand.SourceName()) {
  if (operand.source.empty()) {
    // size_ stays empty on this path, which makes ReadAll treat standard input as a source of
    // unknown length.
    RequireOpenStandardStream(platform::StandardStream::Input, kExitCannotRead);
    platform::UseBinaryMode(platform::StandardStream::Input);
    return;
  }
  if (!file_.Open(operand.source.c_str(), "rb")) throw CliError(kExitCannotRead, name_ + ": " + LastErrorText());
  size_ = file_.Size();
}

std::size_t Input::Read(char* buffer, std::size_t size) {
  const std::size_t count = file_.IsOpen() ? file_.Read(buffer, size) : std::fread(buffer, 1, size, stdin);
  // A short count means either the end or an error, and only the error flag tells them apart;
  // unchecked, a failed read would pass for the end of the input.
  const bool failed = file_.IsOpen() ? file_.Failed() : std::ferror(stdin) != 0;
  if (failed) throw CliError(kExitCannotRead, name_ + ": " + LastErrorText());
  return count;
}

WholeInput Input::ReadAll(std::string_view head) {
  // Refuses a file known to be too long before any memory is reserved; exactly the largest length
  // is accepted.
  if (size_ && *size_ > format::kLargestDeclaredLength) ThrowTooLarge(name_, *size_);
  WholeInput content;
  // One byte more than the file holds: the read that finds the end needs room too.
  const std::size_t expected =
      size_ ? static_cast<std::size_t>(std::max<std::uint64_t>(*size_, head.size())) + 1 : kFirstPipeBlock;
  // For a file of 100 bytes and a head of 10 this reserves 101: the head takes 10, the next read
  // 90, and the last spare byte lets a further read return 0 without growing the block.
  content.Reserve(std::min(expected, kMostRead));
  content.Append(head);
  while (content.Size() < kMostRead) {
    // Doubling keeps the number of reallocations small, from 1 MiB to 2 MiB, 4 MiB and so on,
    // capped at kMostRead. The capacity is never 0 here, so it does grow.
    if (content.Spare().empty()) content.Reserve(std::min(content.capacity_ * 2, kMostRead));
    const std::span<std::uint8_t> spare = content.Spare();
    const std::size_t count = Read(reinterpret_cast<char*>(spare.data()), spare.size());
    if (count == 0) break;
    content.Grew(count);
  }
  if (content.Size() > format::kLargestDeclaredLength) ThrowTooLarge(name_, std::nullopt);
  return content;
}

void FlushStandardOutput() {
  // The error flag may stem from an earlier write whose errno is long gone. Clearing errno first
  // avoids reporting an unrelated reason; if the flush sets none, EIO is reported.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
    throw CliError(kExitWriteIncomplete, std::string(kStandardOutputName) + ": " + error.message());
  }
}

Output::Output(const Operand& operand, OutputStatuses statuses, std::size_t longestPath)
    : name_(operand.OutputName()), statuses_(statuses) {
  // replacement_ stays null for standard output, and the other methods tell the two kinds of
  // output apart by that.
  if (operand.output.empty()) {
    platform::UseBinaryMode(platform::StandardStream::Output);
    return;
  }
  replacement_ = std::make_unique<platform::FileReplacement>();
  if (const std::error_code error = replacement_->Create(operand.output, longestPath)) {
    Fail(statuses_.cannotCreate, error);
  }
}

void Output::Fail(int status, const std::error_code& error) const {
  throw CliError(status, name_ + ": " + error.message());
}

// A size that cannot be had counts as 0 rather than as a failure.
std::uint64_t Output::Size() const { return replacement_ ? replacement_->Size().value_or(0) : 0; }

void Output::Write(std::string_view data) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

void Output::Write(std::span<const std::uint8_t> data) {
  if (replacement_) {
    if (const std::error_code error = replacement_->Write(data)) Fail(statuses_.cannotWrite, error);
    return;
  }
  const bool written = std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
  // Flushed after each write so that a failure shows up at the write that caused it. After a short
  // fwrite the flush is skipped, which leaves errno as fwrite set it.
  if (!written || std::fflush(stdout) != 0)
    Fail(statuses_.cannotWrite, std::error_code(errno, std::generic_category()));
}

void Output::Commit(const Operand& operand, bool force, std::uint32_t modified) {
  if (!replacement_) return;
  // Attributes go on before the rename, so a failure here leaves OUT as it was.
  std::error_code attributes = operand.source.empty() ? replacement_->UseDestinationPermissions()
                                                      : replacement_->CopyAttributesFrom(operand.source);
  // Comes after the copied attributes, whose time it overrides. It is skipped once they have
  // failed, because a successful last_write_time would clear that error.
  if (!attributes && modified != 0) {
    // Through the open file's own path: whatever stands under the temporary name is not touched.
    const std::chrono::sys_seconds time{std::chrono::seconds(modified)};
    std::filesystem::last_write_time(replacement_->DescriptorPath(), std::chrono::file_clock::from_sys(time),
                                     attributes);
  }
  if (attributes) Fail(statuses_.cannotWrite, attributes);
  using Existing = platform::FileReplacement::Existing;
  const Existing existing = force ? Existing::Replace : Existing::Keep;
  if (const std::error_code error = replacement_->Commit(existing)) {
    // Only a name found taken without force gets the "already exists" error; any other failure, or
    // any with force, counts as a failed write.
    if (existing == Existing::Keep && error == std::errc::file_exists) throw OutputExistsError(operand.output);
    Fail(statuses_.cannotWrite, error);
  }
}

}  // namespace zuv::cli
