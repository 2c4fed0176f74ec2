// Files and folders as the engine host needs them: the temporary folder, folder creation
// and existence tests (the cache folder and its file: platform/cache_folder.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The separator that ends a folder path ('\\' on Windows, '/' elsewhere).
char PathSeparator();

// The temporary folder's path, ending in the separator, when it has at most longest
// characters; nothing on failure (Windows: GetTempPathA). Elsewhere the folder is
// $XDG_RUNTIME_DIR, else $TMPDIR, else a folder of the user's own in /tmp,
// /tmp/zuv-<uid>/ (the caller makes it; OpenCacheFolder checks it like the cache folder).
std::optional<std::string> GetTemporaryFolder(std::uint32_t longest);

// Creates one folder level (private to the user where the system has modes); a folder
// that exists already, or any other failure, answers false.
bool CreateFolder(const std::string& path);

bool FileExists(const std::string& path);    // an ordinary file
bool FolderExists(const std::string& path);  // a folder (a trailing separator is allowed)

}  // namespace platform
