// Files and folders as the engine host needs them: the temporary folder, folder creation,
// existence tests, whole-file reads, atomic rewrites, deletion, and ownership checks.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The separator that ends a folder path ('\\' on Windows, '/' elsewhere).
char PathSeparator();

// The temporary folder's path, ending in the separator, when it has at most longest
// characters; nothing on failure (Windows: GetTempPathA). Elsewhere the folder is
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::optional<std::string> GetTemporaryFolder(std::uint32_t longest);

// Creates one folder level (private to the user where the system has modes); a folder
// that exists already, or any other failure, answers false.
bool CreateFolder(const std::string& path);

bool FileExists(const std::string& path);    // an ordinary file
bool FolderExists(const std::string& path);  // a folder (a trailing separator is allowed)

// The whole file, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path);

// Gives path exactly these bytes by writing a new file in the same folder and moving it
// over the old one, so no reader ever sees half a file. False on any failure (path then
// keeps its old content).
bool ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Deletes the file; false when it could not.
bool RemoveFile(const std::string& path);

// True when the folder (or file) belongs to the current user alone: owned by the
// effective user, not writable by group or others, and not a symbolic link. Systems
// without such ownership answer true.
bool IsPrivateFolder(const std::string& path);
bool IsPrivateFile(const std::string& path);

}  // namespace platform
