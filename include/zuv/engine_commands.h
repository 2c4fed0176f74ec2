// The names of the engine's commands, as interface1 matches them (zuv/engine.h): the one
// list that the engine's command table and the host's engine proxy both take them from.
// zuv/engine.h describes what each command does with its three arguments.
#pragma once

namespace zuv::engine_command {

// The in-memory codec. The lengths are told first ("sourcelen" or its alias
// "stringcompresslen", then "destlen"), the call follows, and "stringcompresslen2" reads
// back the length of what the call wrote.
inline constexpr char kSourceLength[] = "sourcelen";
inline constexpr char kCompressLength[] = "stringcompresslen";
inline constexpr char kDestinationCapacity[] = "destlen";
inline constexpr char kInflate[] = "stringuncompress";
inline constexpr char kCompress[] = "stringcompress";
inline constexpr char kCompressIntoBuffer[] = "stringcompressbuf";
inline constexpr char kWrittenLength[] = "stringcompresslen2";

// The gzip file jobs: starting one (each with an older alias), its settings, and what the
// host asks while it runs and once it has ended.
inline constexpr char kGzipFile[] = "compress";
inline constexpr char kGzipFileAlias[] = "netcompress";
inline constexpr char kGunzipFile[] = "uncompress";
inline constexpr char kGunzipFileAlias[] = "netuncompress";
inline constexpr char kCompressionLevel[] = "compressionlevel";
inline constexpr char kJobThreads[] = "jobthreads";
inline constexpr char kHeaderName[] = "jobheadername";
inline constexpr char kHeaderTime[] = "jobheadertime";
inline constexpr char kSetFinished[] = "setfinished";
inline constexpr char kGetFinished[] = "getfinished";
inline constexpr char kStatus[] = "status";
inline constexpr char kPercentage[] = "getporcentagem";
inline constexpr char kPause[] = "pause";
inline constexpr char kResume[] = "resume";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kResult[] = "getintret";
inline constexpr char kReadError[] = "readerror";
inline constexpr char kTrailingGarbage[] = "trailinggarbage";
inline constexpr char kJobCancelled[] = "jobcancelled";

// The processor's texts.
inline constexpr char kProcessorSpeed[] = "cpuspeed";
inline constexpr char kProcessorVendor[] = "getcpuname";
inline constexpr char kProcessorBrand[] = "getbrandstring";

}  // namespace zuv::engine_command
