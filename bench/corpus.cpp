#include "bench/corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>

namespace zuv::bench {
namespace {

namespace fs = std::filesystem;

// Files under folder with one of the extensions, in name order, until enough bytes.
std::vector<std::uint8_t> FilesUnder(const fs::path& folder, const std::vector<std::string>& extensions,
                                     std::size_t enough) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (!it->is_regular_file(error) || it->is_symlink(error)) continue;
    for (const auto& extension : extensions) {
      if (it->path().extension() == extension) files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::uint8_t> bytes;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.size() >= enough) break;
  }
  return bytes;
}

std::vector<std::uint8_t> RandomBytes(std::size_t size) {
  std::mt19937_64 random(20261222);
  std::vector<std::uint8_t> bytes(size);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

std::vector<std::uint8_t> Source(CorpusKind kind, std::size_t size) {
  switch (kind) {
    case CorpusKind::Text: return FilesUnder("/usr/include", {".h"}, size);
    case CorpusKind::Binary: return FilesUnder("/usr/lib", {".so", ".a"}, size);
    case CorpusKind::Random: return RandomBytes(size);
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
  const std::lock_guard<std::mutex> hold(lock);
  auto& bytes = made[{kind, size}];
  if (bytes.empty()) {
    const std::vector<std::uint8_t> source = Source(kind, size);
    bytes.reserve(size);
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
  }
  return "?";
}

}  // namespace zuv::bench
