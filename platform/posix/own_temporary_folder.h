// The temporary folder when the environment names none (cron, su, services): a folder of
// the user's own in /tmp, since one cache folder there would belong to the first user
// for everyone. Made with mode 0700 and checked like the cache folder.
#pragma once

#include <unistd.h>

#include <string>

namespace platform::posix {

inline constexpr char kSharedTemporaryFolder[] = "/tmp/";

// "zuv-1000" for the effective user 1000.
inline std::string OwnTemporaryFolderName() { return "zuv-" + std::to_string(geteuid()); }

// "/tmp/zuv-1000/".
inline std::string OwnTemporaryFolder() { return kSharedTemporaryFolder + OwnTemporaryFolderName() + "/"; }

}  // namespace platform::posix
