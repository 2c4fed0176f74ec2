// The C interface's message-box handler: every box the engine host shows reaches it, with
// its context, until NULL restores the default.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/message_boxes.h"
#include "zuv/zuv.h"

namespace {

using Shown = std::vector<std::pair<std::string, std::string>>;

void Record(void* context, const char* caption, const char* text) {
  static_cast<Shown*>(context)->emplace_back(caption, text);
}

TEST(CMessageBoxHandler, ReceivesTheHostsBoxesUntilReset) {
  Shown shown;
  zuv_set_message_box_handler(Record, &shown);
  zuv::host::ShowHostMessage("ZUVStringCompress 1.3", "error loading the dll");
  zuv_set_message_box_handler(nullptr, nullptr);
  zuv::host::SetMessageHandler([](const std::string&, const std::string&) {});  // no real box below
  zuv::host::ShowHostMessage("ZUVStringCompress 1.3", "not recorded");
  zuv::host::SetMessageHandler(nullptr);
  EXPECT_EQ(shown, (Shown{{"ZUVStringCompress 1.3", "error loading the dll"}}));
}

}  // namespace
