/*
 * Builds benchmark inputs of a requested size and keeps each one for the life of the process.
 * CorpusOf looks the kind and size up under a lock; on a miss it takes raw material from Source,
 * which may be shorter or longer than the size, and repeats or cuts it to fit. File-based material
 * is gathered in sorted path order and the random bytes come from a fixed seed, so unchanged files
 * give the same input on every run. Where Source finds nothing, the corpus comes back empty
 * instead of failing.
 */
#include "bench/corpus.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>

namespace zuv::bench {
namespace {

namespace fs = std::filesystem;

// Files under folder that pass the test, in name order, until enough bytes.
template <typename Test>
std::vector<std::uint8_t> FilesWhere(const fs::path& folder, Test wanted, std::size_t enough) {
  std::vector<fs::path> files;
  // With an error code the walk doesn't throw: a missing folder gives the end iterator at once,
  // and the result is empty.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    // is_regular_file follows links, so the second test is what keeps a linked library from being
    // read again under another name.
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    if (wanted(it->path())) files.push_back(it->path());
  }
  // A directory walk has no set order; sorting decides which files make the cut.
  std::sort(files.begin(), files.end());
  std::vector<std::uint8_t> bytes;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Tested after a whole file is added, so the result can run past enough; CorpusOf cuts it.
    if (bytes.size() >= enough) break;
  }
  return bytes;
}

// Files under folder with one of the extensions, in name order, until enough bytes.
std::vector<std::uint8_t> FilesUnder(const fs::path& folder, const std::vector<std::string>& extensions,
                                     std::size_t enough) {
  return FilesWhere(
      folder,
      [&extensions](const fs::path& path) {
        // Only the last extension counts: "libz.so" matches ".so", while "libz.so.1" has the
        // extension ".1" and is left out.
        return std::find(extensions.begin(), extensions.end(), path.extension().string()) != extensions.end();
      },
      enough);
}

// Documentation as text: the files that are not compressed, nor images or documents in
// a binary form.
bool IsDocumentationText(const fs::path& path) {
  static const std::set<std::string> kBinary = {".gz",  ".bz2", ".xz",  ".zst",  ".zip",  ".jar", ".png", ".jpg",
                                                ".gif", ".ico", ".pdf", ".svgz", ".woff", ".ttf", ".mo"};
  return kBinary.count(path.extension().string()) == 0;
}

// The distinct words (runs of letters) of the headers, sorted, one a line.
std::vector<std::uint8_t> WordList(std::size_t enough) {
  // Reads sixteen times the bytes asked for, because repeated words collapse into one; a 1 MB list
  // starts from about 16 MB of headers.
  const std::vector<std::uint8_t> text = FilesUnder("/usr/include", {".h"}, 16 * enough);
  std::set<std::string> words;
  std::string word;
  for (const std::uint8_t byte : text) {
    // Digits and underscores end a word too: "uint8_t" gives "uint" and "t".
    if (std::isalpha(byte)) {
      word.push_back(static_cast<char>(byte));
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  std::vector<std::uint8_t> list;
  for (const std::string& w : words) {
    list.insert(list.end(), w.begin(), w.end());
    list.push_back('\n');
  }
  return list;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  // The seed is fixed, so a shorter input is the beginning of a longer one.
  std::mt19937_64 random(20261222);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// The size is a hint for how much to gather: the repeated line ignores it and returns its 62 bytes
// once.
std::vector<std::uint8_t> Source(CorpusKind kind, std::size_t size) {
  switch (kind) {
    case CorpusKind::Text: return FilesUnder("/usr/include", {".h"}, size);
    case CorpusKind::Binary: return FilesUnder("/usr/lib", {".so", ".a"}, size);
    case CorpusKind::Random: return RandomBytes(size);
    case CorpusKind::Documentation: return FilesWhere("/usr/share/doc", IsDocumentationText, size);
    case CorpusKind::Programs:
      return FilesWhere(
          "/usr/bin", [](const fs::path&) { return true; }, size);
    case CorpusKind::WordList: return WordList(size);
    case CorpusKind::RepeatedLine: {
      const std::string line = "The quick brown fox jumps over the lazy dog, again and again.\n";
      return {line.begin(), line.end()};
    }
  }
  return {};
}

}  // namespace

std::vector<std::uint8_t> CorpusOf(CorpusKind kind, std::size_t size) {
  // The threaded benchmarks ask from every thread at once.
  static std::mutex lock;
  static std::map<std::pair<CorpusKind, std::size_t>, std::vector<std::uint8_t>> made;
  // Held while the corpus is made as well, so a second thread asking for the same input waits and
  // then finds it ready.
  const std::lock_guard<std::mutex> hold(lock);
  // The lookup inserts an empty entry, and empty stands for "not made yet".
  auto& bytes = made[{kind, size}];
  if (bytes.empty()) {
    const std::vector<std::uint8_t> source = Source(kind, size);
    bytes.reserve(size);
    // For 100 bytes of the 62-byte line, the first pass adds 62 and the second 38. The test for an
    // empty source keeps the loop from running forever.
    while (bytes.size() < size && !source.empty()) {
      bytes.insert(bytes.end(), source.begin(),
                   source.begin() + static_cast<std::ptrdiff_t>(std::min(source.size(), size - bytes.size())));
    }
  }
  return bytes;
}

const char* NameOf(CorpusKind kind) {
  switch (kind) {
    case CorpusKind::Text: return "text";
    case CorpusKind::Binary: return "binary";
    case CorpusKind::Random: return "random";
    case CorpusKind::RepeatedLine: return "line";
    case CorpusKind::Documentation: return "documentation";
    case CorpusKind::Programs: return "programs";
    case CorpusKind::WordList: return "words";
  }
  return "?";
}

}  // namespace zuv::bench
