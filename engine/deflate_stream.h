// The engine's own decoder of raw deflate data fed in pieces, for the gzip decompression
// job: the one-shot decoder's tables and quick loop over a window of its own.
#pragma once

#include <memory>

#include "engine/gzip_member.h"

namespace zuv::engine {

// A MemberDecoder that accepts and rejects exactly as zlib's raw inflate with a 32 KiB
// window, and writes the same bytes before it stops; nullptr when its buffers cannot be
// had (out of memory).
std::unique_ptr<MemberDecoder> MakeStreamMemberDecoder();

}  // namespace zuv::engine
