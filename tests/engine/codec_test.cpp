#include <gtest/gtest.h>
#include "command_table.h"
TEST(Smoke, Builds) { EXPECT_EQ(zuv::engine::Dispatch("nothing", 0, 0, 0), 0); }
