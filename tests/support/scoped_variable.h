// An environment variable set (or removed) for a scope and given its old value back at the
// end. On Windows through the process's environment block, which GetTempPathA reads.
// Header-only and without GoogleTest.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#else
#include <stdlib.h>
#endif

#include <optional>
#include <string>

namespace zuv::testing {

class ScopedVariable {
 public:
  // Sets name to value, or removes it when there is no value.
  ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)), old_(Get(name_)) {
    Set(name_, value);
  }
  ~ScopedVariable() { Set(name_, old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
#if defined(_WIN32)
  static std::optional<std::string> Get(const std::string& name) {
    const DWORD length = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (length == 0) return std::nullopt;
    std::string value(length, '\0');
    value.resize(GetEnvironmentVariableA(name.c_str(), value.data(), length));
    return value;
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
  }
#else
  static std::optional<std::string> Get(const std::string& name) {
    const char* value = getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
#endif

  const std::string name_;
  const std::optional<std::string> old_;
};

}  // namespace zuv::testing
