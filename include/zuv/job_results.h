/* The results of the engine's gzip file jobs: the one table of their codes and meanings,
 * for the engine, the control's job interfaces and the zuv tool. */
#ifndef ZUV_JOB_RESULTS_H
#define ZUV_JOB_RESULTS_H

#define ZUV_JOB_DONE 0                          /* also after a cancel */
#define ZUV_JOB_SOURCE_UNREADABLE 7             /* compression: the source cannot be read, or shrank */
#define ZUV_JOB_GZIP_DESTINATION_UNWRITABLE 8   /* compression: the gzip file cannot be created */
#define ZUV_JOB_SOURCE_NOT_GZIP 9               /* decompression: the source is not a gzip file */
#define ZUV_JOB_GZIP_SOURCE_UNREADABLE 10       /* decompression: the gzip reader cannot be set up */
#define ZUV_JOB_DESTINATION_UNWRITABLE 11       /* decompression: the destination cannot be created */
#define ZUV_JOB_WRITE_INCOMPLETE 12             /* the destination could not be written completely */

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
