// What an exception leaving an operation becomes for the C API and the COM server.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "control/raised_error.h"
#include "zuv/control_error.h"

namespace {

// The argument is taken by value and wrapped under its static type, so each kind of exception
// reaches RaisedErrorOf as an exception_ptr without a throw in the test.
template <typename Thrown>
zuv::control::RaisedError RaisedFrom(Thrown thrown) {
  return zuv::control::RaisedErrorOf(std::make_exception_ptr(thrown));
}

// A runtime_error and a thrown int share number 51. Only the description tells them apart: the
// exception's own text for the first, a fixed text for the second.
TEST(RaisedError, EveryKindOfExceptionHasItsNumberAndDescription) {
  const struct {
    const char* name;
    zuv::control::RaisedError raised;
    std::int32_t number;
    const char* description;
  } cases[] = {
      {"ControlError", RaisedFrom(zuv::ControlError(5001, "engine gone", "the cache folder is a link")), 5001,
       "engine gone"},
      {"bad_alloc", RaisedFrom(std::bad_alloc()), 7, "Out of memory"},
      {"runtime_error", RaisedFrom(std::runtime_error("text conversion failed")), 51, "text conversion failed"},
      {"not an exception", RaisedFrom(42), 51, "Internal error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.raised.number, c.number) << c.name;
    EXPECT_EQ(c.raised.description, c.description) << c.name;
    // Only the ControlError row, the one numbered 5001, carries a reason.
    EXPECT_EQ(c.raised.reason, c.number == 5001 ? "the cache folder is a link" : "") << c.name;
  }
}

}  // namespace
