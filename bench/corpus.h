// The benchmark corpus, made at run time from files every machine has: C headers under
// /usr/include as text, libraries under /usr/lib as binary, random bytes, and one line
// repeated. Each kind is cut or repeated to the size asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuv::bench {

enum class CorpusKind { Text, Binary, Random, RepeatedLine };

std::vector<std::uint8_t> CorpusOf(CorpusKind kind, std::size_t size);
const char* NameOf(CorpusKind kind);

}  // namespace zuv::bench
