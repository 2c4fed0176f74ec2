// The benchmark corpus, made at run time from files every machine has: C headers under
// /usr/include as text, libraries under /usr/lib as binary, random bytes, one line
// repeated, the documentation under /usr/share/doc (its files that are not compressed or
// images), the programs under /usr/bin, and a word list (the distinct words of the
// headers, sorted, one a line). Each kind is cut or repeated to the size asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuv::bench {

enum class CorpusKind { Text, Binary, Random, RepeatedLine, Documentation, Programs, WordList };

std::vector<std::uint8_t> CorpusOf(CorpusKind kind, std::size_t size);
const char* NameOf(CorpusKind kind);

}  // namespace zuv::bench
