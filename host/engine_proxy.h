// The engine's commands as C++ calls. The proxy is the one place that sends command names
// (zuv/engine_commands.h) and reads the engine's answers, through the engine host's call
// bridge; the control and its file jobs use these calls and name no command.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/host_environment.h"

namespace zuv::host {

class modClass;

// What an in-memory codec call answered: the engine's status (0 on success, otherwise
// zlib's code, -5 when the output filled up or the stream was cut short) and, on success
// only, the length of what it wrote.
struct CodecOutcome {
  std::int32_t status = 0;
  std::uint32_t size = 0;
};

class EngineProxy {
 public:
  explicit EngineProxy(std::shared_ptr<HostEnvironment> environment = SystemEnvironment());
  // Releases the engine library when Prepare loaded it.
  ~EngineProxy();
  EngineProxy(const EngineProxy&) = delete;
  EngineProxy& operator=(const EngineProxy&) = delete;

  // Makes the engine usable (the host's Init, which does nothing once it is loaded).
  // Throws ControlError 5001 when it cannot be prepared, and 5001 too, with the reason,
  // when it could not be loaded (after the host's message box).
  void Prepare();

  // The codec. Both take the buffers in place (no copies); lengths go to the engine as
  // 32-bit values, so neither buffer may be longer than 2^32 - 1 bytes. An empty buffer
  // throws ControlError 9.
  // Inflates the zlib stream payload into output. What a failing stream wrote stays in
  // output, from its start.
  CodecOutcome Inflate(std::span<const std::uint8_t> payload, std::span<std::uint8_t> output);
  // Deflates input into output, which holds the largest stream input can take.
  CodecOutcome CompressInto(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

  // The gzip file jobs: one at a time per engine. The settings answer 0 when taken.
  std::int32_t SetCompressionLevel(std::int32_t level);
  std::int32_t SetJobThreads(std::int32_t threads);
  // The file name ("" for none; at most 255 bytes) and the modification time (seconds
  // since 1970, 0 for none) that the gzip header of the compressions that follow holds.
  std::int32_t SetHeaderName(const std::string& name);
  std::int32_t SetHeaderTime(std::uint32_t seconds);
  void ClearFinished();
  // Start a job on two paths (passed as the bytes they are); 0 when it started.
  std::int32_t StartGzip(const std::string& source, const std::string& destination);
  std::int32_t StartGunzip(const std::string& source, const std::string& destination);
  bool JobRunning();
  // The engine's percentage, as it answers it (not clamped).
  std::int32_t JobPercentage();
  void PauseJob();
  void ResumeJob();
  void CancelJob();
  // The ended job's result code (zuv/job_results.h).
  std::int32_t JobResult();
  // The last gunzip job's flags: 1 when set.
  std::int32_t JobReadError();
  std::int32_t JobTrailingGarbage();
  // 1 when a cancel stopped the last job.
  std::int32_t JobCancelled();

  // The processor's texts, in UTF-8.
  std::string ProcessorSpeed();
  std::string ProcessorVendor();
  std::string ProcessorBrand();

  // Any command by its name, for callers that choose the command themselves
  // (zuv/engine_session.h): with numbers, with two texts, or answering a text.
  std::int32_t NumberCommand(const std::string& command, std::int32_t a1, std::int32_t a2, std::int32_t a3);
  std::int32_t TextsCommand(const std::string& command, const std::string& text1, const std::string& text2);
  std::string TextCommand(const std::string& command);

 private:
  std::unique_ptr<modClass> host_;
};

}  // namespace zuv::host
