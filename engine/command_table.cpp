#include "engine/command_table.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/codec.h"
#include "engine/compression_level.h"
#include "engine/cpu_info.h"
#include "engine/file_jobs.h"
#include "engine/job_state.h"
#include "engine/job_threads.h"
#include "zuv/engine_commands.h"

namespace zuv::engine {
namespace {

namespace command = engine_command;

// A caller's text buffer receives at most this many bytes, the terminator included.
constexpr std::size_t kTextCommandLimit = 256;

struct Arguments {
  std::intptr_t a1;
  std::intptr_t a2;
};

const char* AsText(std::intptr_t argument) { return reinterpret_cast<const char*>(argument); }
const std::uint8_t* AsBytes(std::intptr_t argument) { return reinterpret_cast<const std::uint8_t*>(argument); }
std::uint8_t* AsBuffer(std::intptr_t argument) { return reinterpret_cast<std::uint8_t*>(argument); }
// Integer arguments are 32-bit values, whatever the width of the slot.
std::uint32_t AsUnsigned(std::intptr_t argument) { return static_cast<std::uint32_t>(argument); }
std::int32_t AsSigned(std::intptr_t argument) { return static_cast<std::int32_t>(argument); }

std::int32_t CopyText(std::intptr_t buffer, const char* text) {
  char* out = reinterpret_cast<char*>(buffer);
  // One byte of the limit is kept for the terminator: a text of 300 characters is cut to 255, with
  // the zero at index 255.
  const std::size_t length = strnlen(text, kTextCommandLimit - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
  return 0;
}

std::int32_t CopyTextOrUnavailable(std::intptr_t buffer, const char* text) {
  // A processor that answers CPUID with zero bytes gives an empty text, which is replaced here;
  // CpuSpeedText fills in its own text on failure.
  return CopyText(buffer, text[0] == '\0' ? kUnavailable : text);
}

std::int32_t Compress(Arguments a) { return StartCompressJob(AsText(a.a1), AsText(a.a2)); }
std::int32_t Uncompress(Arguments a) { return StartUncompressJob(AsText(a.a1), AsText(a.a2)); }
std::int32_t SetFinished(Arguments a) {
  Job().Finished.store(AsSigned(a.a1));
  return 0;
}
std::int32_t GetFinished(Arguments) { return Job().Finished.load(); }
std::int32_t GetPercentage(Arguments) { return JobPercentage(); }
std::int32_t Pause(Arguments) {
  Job().Paused.store(1);
  return 0;
}
std::int32_t Resume(Arguments) {
  Job().Paused.store(0);
  return 0;
}
std::int32_t Cancel(Arguments) {
  Job().Paused.store(1);
  Job().Cancelled.store(1);
  return 0;
}
std::int32_t GetResult(Arguments) { return Job().Result.load(); }
std::int32_t SetLevel(Arguments a) { return SetCompressionLevelCommand(AsUnsigned(a.a1)); }
std::int32_t SetThreads(Arguments a) { return SetJobThreadsCommand(AsSigned(a.a1)); }
std::int32_t SetHeaderName(Arguments a) { return SetHeaderNameCommand(AsText(a.a1)); }
std::int32_t SetHeaderTime(Arguments a) { return SetHeaderTimeCommand(AsUnsigned(a.a1)); }
std::int32_t Status(Arguments) { return Job().Busy.load(std::memory_order_acquire); }
std::int32_t CpuSpeed(Arguments a) { return CopyText(a.a1, CpuSpeedText()); }
std::int32_t CpuName(Arguments a) { return CopyTextOrUnavailable(a.a1, CpuVendorString()); }
std::int32_t BrandString(Arguments a) { return CopyTextOrUnavailable(a.a1, CpuBrandString()); }
std::int32_t ReadError(Arguments) { return Job().ReadError.load(); }
std::int32_t TrailingGarbage(Arguments) { return Job().TrailingGarbage.load(); }
std::int32_t JobCancelled(Arguments) { return Job().EndedByCancel.load(); }
std::int32_t SourceLen(Arguments a) {
  SetSourceLength(AsUnsigned(a.a1));
  return 0;
}
std::int32_t DestLen(Arguments a) {
  SetDestLength(AsUnsigned(a.a1));
  return 0;
}
std::int32_t CompressedLength(Arguments) { return static_cast<std::int32_t>(DestLength()); }
std::int32_t CompressBytes(Arguments a) { return StringCompress(AsBytes(a.a1), AsBuffer(a.a2)); }
std::int32_t CompressBytesIntoBuffer(Arguments a) { return StringCompressIntoBuffer(AsBytes(a.a1), AsBuffer(a.a2)); }
std::int32_t UncompressBytes(Arguments a) { return StringUncompress(AsBytes(a.a1), AsBuffer(a.a2)); }

struct Command {
  std::string_view name;
  std::int32_t (*run)(Arguments);
};

// In the order the names are tested: the codec commands, which every operation of the
// control sends several of, first. Names are unique, so the order changes no answer.
constexpr Command kCommands[] = {
    {command::kSourceLength, SourceLen},
    {command::kDestinationCapacity, DestLen},
    {command::kInflate, UncompressBytes},
    {command::kWrittenLength, CompressedLength},
    {command::kCompressLength, SourceLen},
    {command::kCompressIntoBuffer, CompressBytesIntoBuffer},
    {command::kCompress, CompressBytes},
    {command::kGzipFileAlias, Compress},
    {command::kGzipFile, Compress},
    {command::kGunzipFileAlias, Uncompress},
    {command::kGunzipFile, Uncompress},
    {command::kSetFinished, SetFinished},
    {command::kGetFinished, GetFinished},
    {command::kPercentage, GetPercentage},
    {command::kPause, Pause},
    {command::kResume, Resume},
    {command::kCancel, Cancel},
    {command::kResult, GetResult},
    {command::kCompressionLevel, SetLevel},
    {command::kJobThreads, SetThreads},
    {command::kHeaderName, SetHeaderName},
    {command::kHeaderTime, SetHeaderTime},
    {command::kStatus, Status},
    {command::kProcessorSpeed, CpuSpeed},
    {command::kProcessorVendor, CpuName},
    {command::kProcessorBrand, BrandString},
    {command::kReadError, ReadError},
    {command::kTrailingGarbage, TrailingGarbage},
    {command::kJobCancelled, JobCancelled},
};

// Whether the zero-terminated text at name is exactly row I's name: its bytes compared one
// by one with the row's, which are known when compiling, then its terminator. The first
// byte that differs ends the test, so nothing past the name's terminator is read (no row
// holds a 0 byte) and most rows are told apart by a byte or two. Cheaper than counting the
// name's length first: the library's count costs more to start than these names take.
template <std::size_t I, std::size_t... At>
bool IsNamed(const char* name, std::index_sequence<At...>) {
  constexpr std::string_view row = kCommands[I].name;
  return ((name[At] == row[At]) && ...) && name[row.size()] == '\0';
}

// Runs the first row named name, calling its command directly.
template <std::size_t... Row>
std::int32_t RunRowNamed(const char* name, Arguments arguments, std::index_sequence<Row...>) {
  std::int32_t result = 0;
  const auto runIfNamed = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
    if (!IsNamed<I>(name, std::make_index_sequence<kCommands[I].name.size()>())) return false;
    result = kCommands[I].run(arguments);
    return true;
  };
  (runIfNamed(std::integral_constant<std::size_t, Row>{}) || ...);
  return result;
}

}  // namespace

std::int32_t Dispatch(const char* name, std::intptr_t a1, std::intptr_t a2, std::intptr_t /*a3*/) {
  if (!name) return 0;
  return RunRowNamed(name, Arguments{a1, a2}, std::make_index_sequence<std::size(kCommands)>());
}

}  // namespace zuv::engine
