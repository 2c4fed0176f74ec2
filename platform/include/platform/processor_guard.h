// Running a single processor instruction that may fault (an instruction the processor
// lacks, or one the system has closed to programs).
#pragma once

namespace platform {

using GuardedCode = void (*)(void* context);

// Runs code(context) and answers true, or false when it raised a processor exception,
// which is caught here and goes no further. Only for code that holds no resources.
bool RunGuarded(GuardedCode code, void* context);

}  // namespace platform
