/*
 * Rethrows a captured exception and sorts it by type into a number and texts.
 */
#include "control/raised_error.h"

#include <new>

#include "zuv/control_error.h"

namespace zuv::control {

RaisedError RaisedErrorOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ControlError& raised) {
    return {raised.Number(), raised.Description(), raised.Reason()};
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so this handler must stay ahead of the general
    // one.
    return {kErrorOutOfMemory, "Out of memory", ""};
  } catch (const std::exception& other) {
    return {kErrorInternal, other.what(), ""};
  } catch (...) {
    return {kErrorInternal, "Internal error", ""};
  }
}

}  // namespace zuv::control
