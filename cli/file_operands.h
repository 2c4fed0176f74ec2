// The FILE operands of zuv's data commands and where each one's result goes, in gzip's
// manner: FILE.gz or FILE.zuv by default, FILE again without the suffix on the way back,
// standard input and output for "-" (or no FILE at all), -c for standard output, -o OUT
// for one file's explicit output, and no existing output replaced without -f.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "platform/tool/terminal.h"

namespace CLI {
class App;
}

namespace zuv::cli {

struct FileOptions {
  std::vector<std::string> files;  // none: standard input
  std::string output;              // -o OUT ("-": standard output)
  bool toStandardOutput = false;   // -c
  bool force = false;              // -f
  bool keep = false;               // -k: accepted; the source is kept unless --rm
  bool removeSource = false;       // --rm: FILE removed once its output is in place
  std::string suffix;              // -S SUF: instead of the command's own suffix
  bool recursive = false;          // -r: each file in a folder FILE and its folders
  bool quiet = false;              // -q: no warnings, no progress bar
  bool verbose = false;            // -v: a line for each FILE done
};

// A FILE left alone for its name: one without a suffix to remove, or one that has the
// suffix compression would add. Found in a folder (-r), it is passed over in silence, but
// for the second kind with -v (as gzip).
class SkippedFile : public CliError {
 public:
  SkippedFile(int exitStatus, const std::string& message, bool toldWhenVerbose)
      : CliError(exitStatus, message), toldWhenVerbose_(toldWhenVerbose) {}
  bool ToldWhenVerbose() const { return toldWhenVerbose_; }

 private:
  bool toldWhenVerbose_;
};

// An ending of a compressed file's name, and what takes its place in the restored file's
// name. Endings are matched without regard to case (F.GZ is a gzip file too).
struct SuffixRule {
  const char* suffix;
  const char* replacement;
};

// The names gzip files go by; the first is the one compression adds.
inline constexpr SuffixRule kGzipSuffixes[] = {{".gz", ""}, {"-gz", ""},      {".z", ""},      {"-z", ""},
                                               {"_z", ""},  {".tgz", ".tar"}, {".taz", ".tar"}};
inline constexpr SuffixRule kContainerSuffixes[] = {{".zuv", ""}};

// How a command names its output after its input, and which side carries binary data
// that a terminal must not show or be asked for.
struct OutputNaming {
  std::span<const SuffixRule> suffixes;  // the first is the one compression adds
  bool addsSuffix;                       // compression: FILE + suffix; else FILE without it
  bool binaryOutput;
  bool binaryInput;
};

// How messages name the standard streams.
inline constexpr const char* kStandardInputName = "stdin";
inline constexpr const char* kStandardOutputName = "stdout";

// One FILE and where its result goes.
struct Operand {
  std::string source;  // empty: standard input
  std::string output;  // empty: standard output
  std::string SourceName() const { return source.empty() ? kStandardInputName : source; }
  std::string OutputName() const { return output.empty() ? kStandardOutputName : output; }
};

// Throws CliError (status), "stdin: Bad file descriptor" or "stdout: ...", when zuv was
// started with that stream closed: a command that needs it fails at once.
void RequireOpenStandardStream(platform::StandardStream stream, int status);

// Adds FILE..., -r, -q and -v and, when outputs is true, -c, -o, -f, -k, --rm and -S.
void AddFileOptions(CLI::App& command, FileOptions& options, bool outputs);

// Throws CliError (64) for -o with several files or with -r, or -c with -o OUT.
void RequireOneOutputChoice(const FileOptions& options);

// FILE's source and output. Throws CliError
// - 64 for a name without a suffix to remove (-S SUF, then the command's own: a
//   SkippedFile), and for a terminal where binary data would go or come from;
// - 0 (a SkippedFile) when compression would add a suffix to a name that has one already
//   ("F.gz already has .gz suffix -- unchanged", as gzip, which skips that FILE and does
//   not count it as a failure);
// and, without -f, when the output is named after FILE:
// - 64 for a FILE that is a device or a socket, also through a link (as gzip, which would
//   otherwise read /dev/zero for ever); a named pipe is read;
// - 7 ("Too many levels of symbolic links") for a FILE that is a symbolic link to anything
//   else, as gzip.
Operand NameOperand(const std::string& file, const FileOptions& options, const OutputNaming& naming);

// Throws CliError (64) for a terminal where binary data would go or come from, unless
// force is true.
void RefuseTerminals(const Operand& operand, bool force, const OutputNaming& naming);

// Throws CliError when the output is the source (64), when it exists and force is false
// (73; a symbolic link counts, also one to nothing), and when it is not an ordinary file
// or a link to one or to nothing (73).
void RequireFreeOutput(const Operand& operand, bool force);

// "OUT already exists; not overwritten" (73).
CliError OutputExistsError(const std::string& output);

// Runs each FILE in turn (standard input when there is none); with -r, a folder FILE
// stands for the files in it and its folders, in the order of their names (a folder that
// cannot be read: 7). A CliError ends only that file, after its message (none with -q for
// a SkippedFile). Answers the first status that was not success.
int ForEachFile(const FileOptions& options, const std::function<int(const std::string& file)>& run);

// With -v, "FILE:\t NN.N% -- created OUT" on standard error ("FILE:\t NN.N%" for standard
// output), as gzip -v: the part of the original size that the compressed data saves, its
// framing (a gzip header and trailer) left out.
void ReportDone(const FileOptions& options, const Operand& operand, std::uint64_t original, std::uint64_t compressed,
                std::uint64_t framing);

// With --rm, removes FILE once its output has taken its name, after a success in full
// (nothing for standard input or output). Throws CliError (7) when it cannot be removed.
void RemoveSourceAfterSuccess(const FileOptions& options, const Operand& operand);

// Writes "zuv: message" unless -q asks for no warnings.
void ReportWarning(const FileOptions& options, const std::string& message);

}  // namespace zuv::cli
