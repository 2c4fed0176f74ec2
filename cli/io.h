// The input and the output of one FILE of a data command. Failures throw CliError with
// the file's name and the system's reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "cli/file_operands.h"
#include "platform/file_stream.h"
#include "platform/tool/file_replacement.h"

namespace zuv::cli {

// The whole content of an input, in one block of memory that the control reads where it
// is. The block grows with realloc, which on Linux moves a large block's pages instead of
// copying them; only the pages that hold data take memory.
class WholeInput {
 public:
  WholeInput() = default;
  // The content moves; the one moved from is empty.
  WholeInput(WholeInput&& other) noexcept { *this = std::move(other); }
  WholeInput& operator=(WholeInput&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }

  std::span<const std::uint8_t> Bytes() const;
  std::string_view Text() const;
  std::size_t Size() const { return size_; }
  // Gives the memory back; the content is empty afterwards.
  void Release();

 private:
  friend class Input;
  // Room for at least capacity bytes in all (std::bad_alloc when there is none).
  void Reserve(std::size_t capacity);
  void Append(std::string_view data);
  std::span<std::uint8_t> Spare() { return {data_.get() + size_, capacity_ - size_}; }
  void Grew(std::size_t count) { size_ += count; }

  struct Free {
    void operator()(std::uint8_t* data) const;
  };
  std::unique_ptr<std::uint8_t, Free> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Throws CliError 27 for the input called name, longer than a container holds: size bytes
// when that is known, else more than a container holds.
[[noreturn]] void ThrowTooLarge(const std::string& name, std::optional<std::uint64_t> size);

class Input {
 public:
  // Opens the operand's source, standard input when it has none (7 when it cannot be
  // opened, or zuv was started with standard input closed).
  explicit Input(const Operand& operand);
  // The size of an ordinary file; nothing for standard input, a pipe or a device.
  std::optional<std::uint64_t> Size() const { return size_; }
  // Up to size bytes, fewer only at the end (7 on a read error).
  std::size_t Read(char* buffer, std::size_t size);
  // head (what was read before) and the rest of the content (7 on a read error), for the
  // control, which takes at most a container's largest length. An ordinary file's content
  // is read into a block of its size; one that turns out longer while it is read, and a
  // pipe's or a device's, into a block that grows as the data comes. Throws CliError 27 for
  // more than a container holds: an ordinary file that is longer before anything is read,
  // any other source once one byte more than that has come, so that an endless source (a
  // device such as /dev/zero) ends too.
  WholeInput ReadAll(std::string_view head = {});

 private:
  std::string name_;
  platform::FileStream file_;
  std::optional<std::uint64_t> size_;
};

// Writes out what standard output holds; throws CliError 12 with the system's reason when
// any of it could not be written (a full disk).
void FlushStandardOutput();

// The exit statuses of an output that cannot be created, and of one that cannot be
// written or put in place.
struct OutputStatuses {
  int cannotCreate;
  int cannotWrite;
};

class Output {
 public:
  // Standard output when the operand has no output; otherwise a temporary file beside
  // OUT (private to the user while it is written), which Commit moves to OUT's name. OUT
  // is never opened: a symbolic link there is itself replaced, and the file it points to
  // is left alone. A temporary path longer than longestPath bytes is not used
  // (ENAMETOOLONG).
  Output(const Operand& operand, OutputStatuses statuses,
         std::size_t longestPath = std::numeric_limits<std::size_t>::max());

  bool IsStandardOutput() const { return !replacement_; }
  // Where another part of the program may write the file's content by path: the open
  // temporary file itself, never what may come to stand under its name in the folder.
  std::string JobPath() const { return replacement_->DescriptorPath(); }
  // What the temporary file holds so far (0 for standard output).
  std::uint64_t Size() const;

  void Write(std::span<const std::uint8_t> data);
  void Write(std::string_view data);
  // The output takes the permission bits and times of the operand's source when that is
  // an ordinary file (else those of OUT when it is an ordinary file, or a new file's), and
  // the modification time modified (seconds since 1970) instead when it is not 0, and then
  // takes OUT's name. Without force a name that has come to exist since the output was
  // made is kept, and this throws the "already exists" error (73).
  void Commit(const Operand& operand, bool force, std::uint32_t modified = 0);

 private:
  [[noreturn]] void Fail(int status, const std::error_code& error) const;

  std::string name_;
  OutputStatuses statuses_;
  std::unique_ptr<platform::FileReplacement> replacement_;
};

}  // namespace zuv::cli
