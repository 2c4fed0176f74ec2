#include "io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "cli_error.h"
#include "exit_status.h"
#include "platform/terminal.h"

namespace zuv::cli {
namespace {

namespace fs = std::filesystem;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

bool IsStandardStream(const std::string& path) { return path.empty() || path == "-"; }

std::string ErrnoText() { return std::strerror(errno); }

std::string ReadAll(std::FILE* file, const std::string& name) {
  std::string data;
  char chunk[65536];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.append(chunk, count);
  if (std::ferror(file)) throw CliError(kExitNoInput, "cannot read " + name + ": " + ErrnoText());
  return data;
}

void WriteToStandardOutput(std::string_view data) {
  platform::UseBinaryMode(platform::StandardStream::Output);
  const bool written = std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
  if (!written || std::fflush(stdout) != 0) {
    throw CliError(kExitCannotWrite, "cannot write to standard output: " + ErrnoText());
  }
}

// A file beside the destination that is removed again unless it has been moved into place.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& destination) {
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    std::random_device random;
    for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
      // GCC 12 at -O3 reports an overlapping copy inside std::string's concatenation that
      // cannot happen (its -Wrestrict false positive on string assignment and concatenation).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
      path_ = folder / ("." + destination.filename().string() + ".zuv-" + std::to_string(random()));
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
      // "x": create the file, never open one that is already there.
      file_.reset(std::fopen(path_.string().c_str(), "wbx"));
      if (!file_ && errno != EEXIST) break;
    }
    if (!file_) throw CliError(kExitCannotWrite, "cannot create a file in " + folder.string() + ": " + ErrnoText());
  }
  ~TemporaryFile() {
    file_.reset();
    if (!moved_) {
      std::error_code ignored;
      fs::remove(path_, ignored);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // True when every byte reached the file and it closed cleanly.
  bool WriteAndClose(std::string_view data) {
    const bool written = std::fwrite(data.data(), 1, data.size(), file_.get()) == data.size();
    return std::fclose(file_.release()) == 0 && written;
  }

  void MoveTo(const fs::path& destination, std::error_code& error) {
    fs::rename(path_, destination, error);
    moved_ = !error;
  }

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
  FileHandle file_;
  bool moved_ = false;
};

// A symbolic link stays a link: the file it points to is the one replaced.
fs::path ReplacementTarget(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  fs::path target = fs::canonical(path, error);
  return error ? path : target;
}

// A replaced file keeps its permissions.
void CopyPermissions(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::file_status status = fs::status(from, error);
  if (!error && fs::exists(status)) fs::permissions(to, status.permissions(), error);
}

void ReplaceFile(const std::string& path, std::string_view data) {
  const fs::path destination = ReplacementTarget(path);
  TemporaryFile temporary(destination);
  if (!temporary.WriteAndClose(data)) {
    throw CliError(kExitCannotWrite, "cannot write " + temporary.Path().string() + ": " + ErrnoText());
  }
  CopyPermissions(destination, temporary.Path());
  std::error_code error;
  temporary.MoveTo(destination, error);
  if (error) throw CliError(kExitCannotWrite, "cannot replace " + path + ": " + error.message());
}

}  // namespace

std::string ReadInput(const std::string& path) {
  if (IsStandardStream(path)) {
    platform::UseBinaryMode(platform::StandardStream::Input);
    return ReadAll(stdin, "standard input");
  }
  FileHandle file(std::fopen(path.c_str(), "rb"));
  if (!file) throw CliError(kExitNoInput, "cannot open " + path + ": " + ErrnoText());
  return ReadAll(file.get(), path);
}

void WriteOutput(const std::string& path, std::string_view data) {
  if (IsStandardStream(path)) {
    WriteToStandardOutput(data);
  } else {
    ReplaceFile(path, data);
  }
}

}  // namespace zuv::cli
