#include "help_text.h"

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
    std::snprintf(line, sizeof line, "  %-9d%s %s\n", result.code, JobResultNamesSource(result.code) ? "SOURCE" : "DEST",
                  result.meaning);
    lines += line;
  }
  return lines;
}

}  // namespace

std::string GeneralHelpFooter() {
  return R"(Examples:
  zuv compress -o notes.zuv notes.txt        byte container of a file
  zuv uncompress notes.zuv > notes.txt       and back
  echo 'Grüße' | zuv compress --text         text container of UTF-8 text
  zuv gzip --level 9 data.csv data.csv.gz    gzip file job with a progress bar
  zuv gunzip data.csv.gz data.csv            Ctrl-C cancels and keeps the part written
  zuv cpuinfo                                processor speed, vendor and brand
  zuv about                                  the About box

Text mode stores each character as one Windows-1252 byte; characters outside that code
page become "?". A container written with --text is read back with --text.
On failure OUT is neither created nor changed.

Exit status:
  0        success
  1        empty input (--text)
  2        INPUT is not a ZUV container
  3        damaged compressed data (also a damaged or truncated gzip SOURCE)
  4        checksum mismatch
  5        empty input (byte mode)
  6        gunzip: DEST holds all the data; bytes after the gzip data were ignored
)" + JobResultLines() +
         R"(  64       usage error, a SOURCE or DEST path longer than 255 bytes, or SOURCE and DEST
           that are one file
  65       --text input that is not valid UTF-8
  66       INPUT cannot be read
  70       the compression engine is unavailable (control error 5001)
  73       OUT cannot be written
  75       the engine did not start the job
  130      interrupted: the job was cancelled, DEST holds the part written
  255      unexpected error)";
}

}  // namespace zuv::cli
