#include "help_text.h"

namespace zuv::cli {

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
  7        SOURCE cannot be read, or it was cut short while read (gzip)
  8        the gzip file DEST cannot be created (gzip)
  9        SOURCE is not a gzip file (gunzip)
  10       the gzip reader could not be set up, out of memory (gunzip)
  11       DEST cannot be created (gunzip)
  12       DEST could not be written completely, e.g. disk full
  64       usage error, a SOURCE or DEST path longer than 255 bytes, or SOURCE and DEST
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
