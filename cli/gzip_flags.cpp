/*
 * Rewrites the argument list before a parser sees it, in one pass that sorts each argument into
 * command letters, gathered in one string, and the rest, kept in order. Values of options and
 * whatever follows "--" must pass through unread, so the pass has to know which options take a
 * value. The gathered letters then choose one command.
 */
#include "cli/gzip_flags.h"

#include <optional>
#include <string_view>

namespace zuv::cli {
namespace {

// The options whose value may be the next argument: it is not searched for flags.
bool TakesValue(char shortName) { return shortName == 'o' || shortName == 'S' || shortName == 'p'; }

bool TakesValue(std::string_view longName) {
  return longName == "--output" || longName == "--suffix" || longName == "--threads" || longName == "--level";
}

std::optional<char> CommandFlagOf(std::string_view longName) {
  if (longName == "--decompress" || longName == "--uncompress") return 'd';
  if (longName == "--test") return 't';
  if (longName == "--list") return 'l';
  return std::nullopt;
}

bool IsCommandFlag(char shortName) { return shortName == 'd' || shortName == 't' || shortName == 'l'; }

// Looks for the letters by rank, not by position, so "-dl" and "-ld" both give list; flags must
// not be empty, as gunzip is the fallback.
const char* CommandFor(const std::string& flags) {
  if (flags.find('l') != std::string::npos) return "list";
  if (flags.find('t') != std::string::npos) return "test";
  return "gunzip";
}

}  // namespace

std::vector<std::string> WithCommandForGzipFlags(std::vector<std::string> arguments) {
  if (arguments.size() < 2 || arguments[1].size() < 2 || arguments[1][0] != '-') return arguments;
  std::string found;
  std::vector<std::string> rest;
  bool valueNext = false;
  bool operandsOnly = false;
  for (std::size_t index = 1; index < arguments.size(); ++index) {
    std::string argument = arguments[index];
    // A lone "-" is an operand, and the value of an option is kept even when it looks like a flag:
    // in "-o -d", "-d" is the output's name.
    if (valueNext || operandsOnly || argument.size() < 2 || argument[0] != '-') {
      valueNext = false;
      rest.push_back(argument);
      continue;
    }
    if (argument == "--") {
      operandsOnly = true;
      rest.push_back(argument);
      continue;
    }
    if (argument[1] == '-') {
      if (const std::optional<char> flag = CommandFlagOf(argument)) {
        found += *flag;
        continue;
      }
      valueNext = TakesValue(std::string_view(argument)) && argument.find('=') == std::string::npos;
      rest.push_back(argument);
      continue;
    }
    // A cluster of short flags: the command's letters leave it, up to an option that takes
    // the rest of the cluster, or the next argument, as its value.
    std::string kept = "-";
    for (std::size_t letter = 1; letter < argument.size(); ++letter) {
      if (IsCommandFlag(argument[letter])) {
        found += argument[letter];
        continue;
      }
      kept += argument[letter];
      if (TakesValue(argument[letter])) {
        kept += argument.substr(letter + 1);
        // "-dofoo" keeps "-ofoo" with its value inside; "-do" keeps "-o", so the next argument is
        // the value.
        valueNext = letter + 1 == argument.size();
        break;
      }
    }
    // "-d" alone leaves only "-", which would be read as standard input.
    if (kept != "-") rest.push_back(kept);
  }
  if (found.empty()) return arguments;
  std::vector<std::string> rewritten{arguments[0], CommandFor(found)};
  rewritten.insert(rewritten.end(), rest.begin(), rest.end());
  return rewritten;
}

}  // namespace zuv::cli
