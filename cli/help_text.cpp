#include "cli/help_text.h"

#include <cstdio>

#include "zuv/job_results.h"

namespace zuv::cli {
namespace {

// One line of the exit-status table for each job result but success, from the job
// results' own table.
std::string JobResultLines() {
  std::string lines;
  for (const JobResultText& result : kJobResults) {
    if (result.code == ZUV_JOB_DONE) continue;
    char line[160];
    std::snprintf(line, sizeof line, "  %-9d%s %s\n", result.code, JobResultNamesSource(result.code) ? "FILE" : "OUT",
                  result.meaning);
    lines += line;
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
  zuv test data.csv.gz notes.txt.zuv         check them, writing nothing
  zuv list data.csv.gz notes.txt.zuv         declared length, stored size, ratio, checksum
  zuv cpuinfo                                processor speed, vendor and brand
  zuv about                                  the About box
  zuv help gzip                              the options of one command

Each FILE gives FILE.zuv or FILE.gz (and back without the suffix); no FILE or "-" is
standard input, and its result goes to standard output. An existing output is replaced
only with -f. The output keeps FILE's permission bits and modification time. It is written
under a temporary name beside it and renamed into place, so on failure or on Ctrl-C it is
neither created nor changed.
Text mode stores each character as one Windows-1252 byte; characters outside that code
page become "?", and zuv says how many. A container written with --text is read back
with --text.

Exit status (with several FILEs, the first failure's):
  0        success
  1        empty input (--text)
  2        not a ZUV container (test, list: neither a container nor a gzip file)
  3        damaged compressed data (also damaged or truncated gzip data; gunzip then
           writes no output file, and with -c the part before the damage)
  4        checksum mismatch
  5        empty input (byte mode)
  6        gunzip, test: all the data is there; bytes after the gzip data were ignored
)" + JobResultLines() +
         R"(  27       FILE is too large for a container (more than 2147483647 bytes)
  64       usage error; also FILE without the suffix to remove or that is a device
           (without -f, -c, -o), compressed data to or from a terminal (without -f), a
           path longer than 255 bytes for a gzip job, and OUT that is FILE
  65       --text input that is not valid UTF-8
  66       FILE cannot be read
  70       the compression engine is unavailable (control error 5001)
  73       OUT cannot be written, exists already (without -f), or is not an ordinary file
  75       the engine did not start the job
  255      unexpected error
Ctrl-C or SIGTERM ends zuv by that signal (the shell shows 130 or 143), after removing
the unfinished output.)";
}

}  // namespace zuv::cli
