/* Loaded into the zuv tool with LD_PRELOAD: counts the calls that move a file's bytes or
 * its name, by class, and makes one of them fail or raises a signal at it.
 *
 *   write   write, pwrite, writev, fwrite, fflush
 *   read    read, pread, readv, fread
 *   sync    fsync, fdatasync, close, fclose
 *   rename  rename, renameat, renameat2, link, linkat
 *   any     every one of the above
 *
 * The stdio calls are wrapped as well as the POSIX ones: glibc's stdio reaches the system
 * through its own internal entry points, which no interposed write or read sees.
 *
 * Environment:
 *   ZUV_FAULT_CLASS   the class counted (default any)
 *   ZUV_FAULT_AT      the call (from 1) that fails, or at which the signal is raised
 *   ZUV_FAULT_SIGNAL  a signal number: raised at that call (to the process, so any thread
 *                     that does not hold it takes it), which then goes ahead; without it
 *                     the call fails (ENOSPC for the write class, EIO for the others)
 *   ZUV_FAULT_COUNTS  a file that gets, at exit, one line "CLASS COUNT" a class
 *   ZUV_FAULT_FILE_SIZE  the largest file the process may write (RLIMIT_FSIZE), set as it
 *                     starts: a write beyond it raises SIGXFSZ and fails with EFBIG, as
 *                     the system does it
 *   ZUV_FAULT_TRACE   when set, each call counted is told on standard error: its number
 *                     in its class and overall, and the function (to find a failing case)
 *
 * Counting is atomic: the engine's threads call in at once. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Class { kWrite, kRead, kSync, kRename, kClasses };
static const char* const kClassNames[kClasses] = {"write", "read", "sync", "rename"};

static atomic_long g_counts[kClasses];
static atomic_long g_any;
static int g_class = -1; /* -1: any */
static long g_at;        /* 0: never */
static int g_signal;
static const char* g_countsFile;
static int g_trace;

static void* Next(const char* name) {
  void* function = dlsym(RTLD_NEXT, name);
  if (!function) abort();
  return function;
}

/* The definition the wrapper stands in front of (POSIX lets dlsym answer a function). */
#define REAL(name) (__extension__(__typeof__(&name)) Next(#name))

__attribute__((constructor)) static void ReadSettings(void) {
  const char* classText = getenv("ZUV_FAULT_CLASS");
  if (classText) {
    for (int c = 0; c < kClasses; ++c) {
      if (strcmp(classText, kClassNames[c]) == 0) g_class = c;
    }
  }
  const char* at = getenv("ZUV_FAULT_AT");
  if (at) g_at = strtol(at, NULL, 10);
  const char* signalText = getenv("ZUV_FAULT_SIGNAL");
  if (signalText) g_signal = atoi(signalText);
  g_countsFile = getenv("ZUV_FAULT_COUNTS");
  g_trace = getenv("ZUV_FAULT_TRACE") != NULL;
  const char* largest = getenv("ZUV_FAULT_FILE_SIZE");
  if (largest) {
    const struct rlimit limit = {strtoul(largest, NULL, 10), strtoul(largest, NULL, 10)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) abort();
  }
}

__attribute__((destructor)) static void WriteCounts(void) {
  if (!g_countsFile) return;
  char text[256];
  int length = 0;
  for (int c = 0; c < kClasses; ++c) {
    length +=
        snprintf(text + length, sizeof text - (size_t)length, "%s %ld\n", kClassNames[c], atomic_load(&g_counts[c]));
  }
  length += snprintf(text + length, sizeof text - (size_t)length, "any %ld\n", atomic_load(&g_any));
  /* Through the next definitions: the wrappers would count these calls. */
  const int file = open(g_countsFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  (void)!REAL(write)(file, text, (size_t)length);
  REAL(close)(file);
}

/* Counts a call of class c; answers whether it is the one to fail (after raising the
 * signal instead, when one is set, which answers 0: the call goes ahead). */
static int Strikes(enum Class c, const char* function, long descriptor) {
  const long inClass = atomic_fetch_add(&g_counts[c], 1) + 1;
  const long overall = atomic_fetch_add(&g_any, 1) + 1;
  if (g_trace) {
    char line[160];
    const int length = snprintf(line, sizeof line, "fault_injector: %s %ld, any %ld: %s(%ld)\n", kClassNames[c],
                                inClass, overall, function, descriptor);
    if (length > 0) (void)!REAL(write)(2, line, (size_t)length);
  }
  const long number = g_class < 0 ? overall : (g_class == (int)c ? inClass : 0);
  if (g_at == 0 || number != g_at) return 0;
  if (g_signal) {
    kill(getpid(), g_signal);
    return 0;
  }
  errno = c == kWrite ? ENOSPC : EIO;
  return 1;
}

/* For the trace: fflush may be given no stream (all of them). */
static long DescriptorOf(FILE* stream) { return stream ? fileno(stream) : -1; }

/* A stream's error indicator, as a failed transfer leaves it (glibc's FILE). */
static void MarkStreamFailed(FILE* stream) {
  if (stream) stream->_flags |= _IO_ERR_SEEN;
}

ssize_t write(int fd, const void* buffer, size_t size) {
  if (Strikes(kWrite, "write", fd)) return -1;
  return REAL(write)(fd, buffer, size);
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  if (Strikes(kWrite, "pwrite", fd)) return -1;
  return REAL(pwrite)(fd, buffer, size, offset);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
  if (Strikes(kWrite, "writev", fd)) return -1;
  return REAL(writev)(fd, pieces, count);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
  if (Strikes(kWrite, "fwrite", DescriptorOf(stream))) {
    MarkStreamFailed(stream);
    return 0;
  }
  return REAL(fwrite)(buffer, size, count, stream);
}

int fflush(FILE* stream) {
  if (Strikes(kWrite, "fflush", DescriptorOf(stream))) {
    MarkStreamFailed(stream);
    return EOF;
  }
  return REAL(fflush)(stream);
}

ssize_t read(int fd, void* buffer, size_t size) {
  if (Strikes(kRead, "read", fd)) return -1;
  return REAL(read)(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  if (Strikes(kRead, "pread", fd)) return -1;
  return REAL(pread)(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void* buffer, size_t size, off64_t offset) {
  if (Strikes(kRead, "pread64", fd)) return -1;
  return REAL(pread64)(fd, buffer, size, offset);
}

ssize_t readv(int fd, const struct iovec* pieces, int count) {
  if (Strikes(kRead, "readv", fd)) return -1;
  return REAL(readv)(fd, pieces, count);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
  if (Strikes(kRead, "fread", DescriptorOf(stream))) {
    MarkStreamFailed(stream);
    return 0;
  }
  return REAL(fread)(buffer, size, count, stream);
}

int fsync(int fd) {
  if (Strikes(kSync, "fsync", fd)) return -1;
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  if (Strikes(kSync, "fdatasync", fd)) return -1;
  return REAL(fdatasync)(fd);
}

/* A failed close still closes, as the system's does: only the answer is an error. */
int close(int fd) {
  const int struck = Strikes(kSync, "close", fd);
  const int closed = REAL(close)(fd);
  if (struck) {
    errno = EIO;
    return -1;
  }
  return closed;
}

int fclose(FILE* stream) {
  const int struck = Strikes(kSync, "fclose", DescriptorOf(stream));
  const int closed = REAL(fclose)(stream);
  if (struck) {
    errno = EIO;
    return EOF;
  }
  return closed;
}

int rename(const char* from, const char* to) {
  if (Strikes(kRename, "rename", -1)) return -1;
  return REAL(rename)(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  if (Strikes(kRename, "renameat", fromFolder)) return -1;
  return REAL(renameat)(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
  if (Strikes(kRename, "renameat2", fromFolder)) return -1;
  return REAL(renameat2)(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
  if (Strikes(kRename, "link", -1)) return -1;
  return REAL(link)(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if (Strikes(kRename, "linkat", fromFolder)) return -1;
  return REAL(linkat)(fromFolder, from, toFolder, to, flags);
}
