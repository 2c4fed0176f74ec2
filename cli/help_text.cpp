/*
 * Builds the closing text of the general help: fixed examples and notes, then the exit statuses,
 * then a last sentence on signals. The status list is made from the kExitStatuses table on each
 * call, so an entry added there shows up in the help. Its meanings are word-wrapped into a column,
 * while the fixed text keeps the line breaks it has here.
 */
#include "cli/help_text.h"

#include <cstdio>
#include <string_view>

#include "cli/exit_status.h"

namespace zuv::cli {
namespace {

constexpr std::size_t kHelpWidth = 88;
// As wide as what "  %-9d" prints, 2 + 9 = 11 columns; the two must change together, or wrapped
// lines no longer stand under the first word.
constexpr const char* kMeaningIndent = "           ";

// "  N        meaning", the meaning wrapped at the help's width under its own first word.
std::string ExitStatusLines() {
  std::string lines;
  for (const ExitStatusText& entry : kExitStatuses) {
    char number[16];
    std::snprintf(number, sizeof number, "  %-9d", entry.status);
    std::string line = number;
    std::size_t words = 0;
    for (std::string_view rest = entry.meaning; !rest.empty();) {
      const std::size_t blank = rest.find(' ');
      const std::string_view word = rest.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      // The 1 is the blank before the word: after 80 characters a word of 7 still fits (88), one
      // of 8 wraps. Without the words test, a word too long for any line would leave a line with
      // no meaning before it.
      if (words > 0 && line.size() + 1 + word.size() > kHelpWidth) {
        lines += line + "\n";
        line = kMeaningIndent;
        words = 0;
      }
      if (words++ > 0) line += ' ';
      line += word;
    }
    // The loop stores a line only when it wraps, so the last one is still pending here.
    lines += line + "\n";
  }
  return lines;
}

}  // namespace

std::string GeneralHelpFooter() {
  return R"(Examples:
  zuv compress notes.txt                     byte container notes.txt.zuv (notes.txt stays)
  zuv uncompress -c notes.txt.zuv            and back, to standard output
  echo 'Grüße' | zuv compress --text         text container of UTF-8 text
  zuv gzip -9 data.csv                       gzip file data.csv.gz, with a progress bar
  zuv gzip -p 8 big.log                      the same on 8 threads
  zuv gunzip -o copy.csv data.csv.gz         and back, into an output of its own name
  zuv -dc data.csv.gz | head                 gzip's form: -d, -t, -l stand for gunzip, test, list
  zuv test data.csv.gz notes.txt.zuv         check them, writing nothing
  zuv list data.csv.gz notes.txt.zuv         declared length, stored size, ratio, checksum
  zuv cpuinfo                                processor speed, vendor and brand
  zuv about                                  the About box
  zuv help gzip                              the options of one command

Each FILE gives FILE.zuv or FILE.gz (and back without the suffix), and FILE is kept
(--rm removes it after a whole success); no FILE or "-" is standard input, and its result
goes to standard output. An existing output is replaced
only with -f. The output keeps FILE's permission bits and modification time (as root,
also its owner and group). It is written
under a temporary name beside it and renamed into place, so on failure or on Ctrl-C it is
neither created nor changed.
Text mode stores each character as one Windows-1252 byte; characters outside that code
page become "?", and zuv says how many. A container written with --text is read back
with --text.

Exit status (with several FILEs, the first failure's):
)" + ExitStatusLines() +
         R"(Ctrl-C or SIGTERM ends zuv by that signal (the shell shows 130 or 143), after removing
the unfinished output.)";
}

}  // namespace zuv::cli
