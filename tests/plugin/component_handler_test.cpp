// The instance record's notifications to the host's component handler: each one on
// its own counted reference, dropped silently without a handler, and the dirty
// request answered only by hosts that offer IComponentHandler2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/component_handler.hpp"
#include "pkg/plugin/wrapper.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {
namespace {

using testhost::HostComponentHandler;
using testhost::MakeHost;
using Methods = std::vector<std::string>;

TEST(ComponentHandler, NotificationsHoldTheirOwnReference) {
  auto h = MakeHost<HostComponentHandler>();
  componentWrapper w;
  w.setComponentHandler(h->Handler());
  // Storing the handler makes calls of its own; clearing the log leaves just those of the
  // notifications.
  h->ClearLog();

  w.notifyLatencyChanged();
  // The reference is taken before the call and given back after it, so the handler stays alive for
  // the duration of the notification.
  EXPECT_EQ(h->Methods(), (Methods{"addRef", "restartComponent", "release"}));
  ASSERT_EQ(h->Notifications().size(), 1u);
  EXPECT_EQ(h->Notifications()[0].flags, 8) << "kLatencyChanged";

  // The host's answers to edits are not looked at.
  h->SetEditResult(kVst3InternalError);
  h->ClearLog();
  w.notifyParamBeginEdit(3);
  w.notifyParamEndEdit(3);
  EXPECT_EQ(h->Methods(), (Methods{"addRef", "beginEdit", "release", "addRef", "endEdit", "release"}));

  // The remaining reference belongs to the test, so the instance has returned the one it held.
  // Later notifications then have no handler to go to.
  w.releaseComponentHandler();
  EXPECT_EQ(h->RefCount(), 1u);
  h->ClearLog();
  w.notifyParamPerformEdit(3, 0.5);
  w.notifyLatencyChanged();
  EXPECT_TRUE(h->Calls().empty());
}

TEST(ComponentHandler, DirtyNeedsIComponentHandler2AndItsSuccess) {
  // A successful queryInterface hands out a counted reference of its own, hence two releases when
  // the second interface is offered and one when it is not. dirtyResult has no effect in the last
  // case, because setDirty is never called.
  const struct {
    const char* name;
    bool offerHandler2;
    tresult dirtyResult;
    bool ok;
    Methods methods;
  } cases[] = {
      {"handler2 answers ok", true, kVst3ResultOk, true,
       {"addRef", "queryInterface", "setDirty", "release", "release"}},
      {"handler2 refuses", true, kVst3ResultFalse, false,
       {"addRef", "queryInterface", "setDirty", "release", "release"}},
      {"no handler2", false, kVst3ResultOk, false, {"addRef", "queryInterface", "release"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = MakeHost<HostComponentHandler>(c.offerHandler2);
    h->SetDirtyResult(c.dirtyResult);
    componentWrapper w;
    w.setComponentHandler(h->Handler());
    h->ClearLog();
    auto err = w.markEditorDirty();
    if (c.ok) {
      EXPECT_FALSE(err) << err.Message();
    } else {
      // A refusal and a missing interface give the caller the same error.
      EXPECT_EQ(err, vst3::ErrNotImplemented);
    }
    EXPECT_EQ(h->Methods(), c.methods);
    w.releaseComponentHandler();
    // A count of 1 shows that no path, failing ones included, leaks a reference.
    EXPECT_EQ(h->RefCount(), 1u);
  }
  componentWrapper none;
  // The same error also covers a record that never had a handler.
  EXPECT_EQ(none.markEditorDirty(), vst3::ErrNotImplemented);
}

}  // namespace
}  // namespace marlin::plugin
