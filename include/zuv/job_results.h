/* The results of the engine's gzip file jobs: the one table of their codes and meanings,
 * for the engine, the control's job interfaces and the zuv tool. */
#ifndef ZUV_JOB_RESULTS_H
#define ZUV_JOB_RESULTS_H

/* The answer of "getintret" once "status" reads 0. */

/* Done; also after "cancel" ("jobcancelled" answers 1 when the cancel stopped the job).
 * "readerror" and "trailinggarbage" tell about the data of a decompression, which ends
 * with 0 even when the data was damaged. */
#define ZUV_JOB_DONE 0
/* Compression: the source cannot be opened, a read failed, or it ended before the size it
 * had when the job opened it (another program cut it short). The gzip destination is then
 * complete, but holds only the part that was read. */
#define ZUV_JOB_SOURCE_UNREADABLE 7
/* Compression: the gzip destination cannot be created, or it has become the source since
 * the start command answered. */
#define ZUV_JOB_GZIP_DESTINATION_UNWRITABLE 8
/* Decompression: the source cannot be opened, has fewer than 20 bytes, or is not gzip with
 * the deflate method. */
#define ZUV_JOB_SOURCE_NOT_GZIP 9
/* Decompression: the gzip reader could not be set up (out of memory). */
#define ZUV_JOB_GZIP_SOURCE_UNREADABLE 10
/* Decompression: the destination cannot be created, or it has become the source since the
 * start command answered. */
#define ZUV_JOB_DESTINATION_UNWRITABLE 11
/* Either: the destination could not be written completely (the disk is full). */
#define ZUV_JOB_WRITE_INCOMPLETE 12

#ifdef __cplusplus
namespace zuv {

// A job's result with its meaning, a phrase that fits after the file it names.
struct JobResultText {
  int code;
  const char* meaning;
};

inline constexpr JobResultText kJobResults[] = {
    {ZUV_JOB_DONE, "done"},
    {ZUV_JOB_SOURCE_UNREADABLE, "cannot be read, or ended before the size it had when the job started"},
    {ZUV_JOB_GZIP_DESTINATION_UNWRITABLE, "cannot be created as a gzip file, or has become the source"},
    {ZUV_JOB_SOURCE_NOT_GZIP, "is not a gzip file"},
    {ZUV_JOB_GZIP_SOURCE_UNREADABLE, "cannot be read: the gzip reader could not be set up (out of memory)"},
    {ZUV_JOB_DESTINATION_UNWRITABLE, "cannot be created, or has become the source"},
    {ZUV_JOB_WRITE_INCOMPLETE, "could not be written completely (is the disk full?)"},
};

// The meaning of a result code, or nullptr for a code that is not a job result.
inline const char* JobResultMeaning(int code) {
  for (const JobResultText& result : kJobResults) {
    if (result.code == code) return result.meaning;
  }
  return nullptr;
}

// Whether the file a result speaks of is the job's source (else its destination).
inline bool JobResultNamesSource(int code) {
  return code == ZUV_JOB_SOURCE_UNREADABLE || code == ZUV_JOB_SOURCE_NOT_GZIP || code == ZUV_JOB_GZIP_SOURCE_UNREADABLE;
}

}  // namespace zuv
#endif

#endif /* ZUV_JOB_RESULTS_H */
