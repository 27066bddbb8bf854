// The plug view tests' fixture: an instance of the test module's "Editor" class,
// whose editor reports every call to the editor probe and answers as the test
// scripts it, a host frame with its run loop, and the replies the tests script.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host_tests/editor_script.hpp"
#include "testplugin/editor_probe.hpp"

// ViewRect is a plain C record in the global namespace; its comparison and printing
// live there too, where the test macros look for them.
inline bool operator==(const Vst3ViewRect& a, const Vst3ViewRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& os, const Vst3ViewRect& r) {
  return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace marlin::testhost {

using testplugin::kEditorInput;
using testplugin::kEditorResizable;
using testplugin::kEditorScalable;
using testplugin::kStopTickingTimer;

inline constexpr const char* kX11 = VST3_PLATFORM_TYPE_X11_EMBED_WINDOW_ID;
inline constexpr uintptr_t kParent = 0x3a00007;
inline constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
inline constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

inline EditorProbeReply Faces(uint32_t faces) {
  EditorProbeReply r;
  r.faces = faces;
  return r;
}

inline EditorProbeReply Failing() {
  EditorProbeReply r;
  r.fail = true;
  return r;
}

inline EditorProbeReply Raising() {
  EditorProbeReply r;
  r.raise = true;
  return r;
}

inline EditorProbeReply Size(int32_t w, int32_t h) {
  EditorProbeReply r;
  r.width = w;
  r.height = h;
  return r;
}

inline EditorProbeReply StartingTimer(int64_t ns) {
  EditorProbeReply r;
  r.startTimer = true;
  r.startTimerNs = ns;
  return r;
}

inline EditorProbeReply RequestingResize(int32_t w, int32_t h) {
  EditorProbeReply r = Size(w, h);
  r.requestResize = true;
  return r;
}

inline int Count(const std::vector<std::string>& v, const std::string& what) {
  return static_cast<int>(std::count(v.begin(), v.end(), what));
}

// Where a method first occurs in the list; -1 when it does not.
inline int IndexOf(const std::vector<std::string>& v, const std::string& what) {
  auto it = std::find(v.begin(), v.end(), what);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

inline std::vector<FrameCall> FrameCallsOf(const HostPlugFrame& f, const std::string& method) {
  std::vector<FrameCall> out;
  for (auto& c : f.Calls()) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}

class PlugView : public ::testing::Test {
 protected:
  void SetUp() override {
    EditorScript::Reset();
    auto cid = factory.FindClass("Editor");
    ASSERT_TRUE(cid);
    inst = CreateInstance(factory, *cid);
    ASSERT_TRUE(inst);
  }
  // Hooks may refer to a test's locals.
  void TearDown() override { EditorScript::Reset(); }

  Ref<Vst3IPlugView> Create(const char* name = "editor") {
    Vst3IEditController* ec = inst.controller.get();
    return Ref<Vst3IPlugView>::Adopt(ec->vtbl->createView(ec, name));
  }

  // A view whose editor offers the given faces, with the fixture's frame set.
  Ref<Vst3IPlugView> Open(uint32_t faces = 0) {
    EditorScript::Reply("CreateEditor", Faces(faces));
    Ref<Vst3IPlugView> v = Create();
    EXPECT_TRUE(v);
    if (v) {
      EXPECT_EQ(v->vtbl->setFrame(v.get(), frame->Frame()), kVst3ResultOk);
    }
    return v;
  }

  static tresult Attach(const Ref<Vst3IPlugView>& v) {
    return v->vtbl->attached(v.get(), reinterpret_cast<void*>(kParent), kX11);
  }
  static tresult Remove(const Ref<Vst3IPlugView>& v) { return v->vtbl->removed(v.get()); }
  static Vst3ViewRect GetSize(const Ref<Vst3IPlugView>& v) {
    Vst3ViewRect r{-1, -1, -1, -1};
    EXPECT_EQ(v->vtbl->getSize(v.get(), &r), kVst3ResultOk);
    return r;
  }
  static tresult OnSize(const Ref<Vst3IPlugView>& v, Vst3ViewRect r) { return v->vtbl->onSize(v.get(), &r); }

  uint32_t ComponentRefs() const { return RefCount(inst.component.get()); }

  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
  Instance inst;
  HostPtr<HostPlugFrame> frame = MakeHost<HostPlugFrame>();
};


}  // namespace marlin::testhost
