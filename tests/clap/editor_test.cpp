// Quiverline.clap's editor as a CLAP host on a real X server sees it: the gui
// extension embeds it into the host's window at the host's scale, the host's
// timer-support ticks it (it runs no thread of its own), it shows what the VST3
// editor shows for the same values, and a drag with real pointer input (XTest)
// reaches the host through its parameter path: the value, and gesture and value
// events in the next flush or process call.
#include <dirent.h>
#include <gtest/gtest.h>
#include <xcb/xtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/instance.hpp"
#include "editor/xserver.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
#include "tests/clap/instance.hpp"

namespace quiverline_clap_tests {
namespace {

using quiverline::testing::XServer;

constexpr uint32_t kWidth = 277;
constexpr uint32_t kHeight = 93;
constexpr uint32_t kTickMs = 30;

size_t entries(const char* dir) {
  size_t n = 0;
  DIR* d = opendir(dir);
  if (!d) return 0;
  while (readdir(d)) ++n;
  closedir(d);
  return n;
}
size_t Threads() { return entries("/proc/self/task"); }
size_t OpenFiles() { return entries("/proc/self/fd"); }

// What the VST3 editor paints for an instance: the panel its controls make through
// that instance's editor parameters.
std::vector<uint32_t> vst3Panel(quiverline::testing::Instance& inst) {
  quiverline::granularControls controls(inst.context());
  controls.readControls(true);
  quiverline::granularPanel p = controls.panel();
  std::vector<uint32_t> rgb(quiverline::kPanelPixels);
  p.paint(rgb.data());
  p.paintCaptions(rgb.data());
  return rgb;
}

// The picture scaled by a whole factor, each pixel repeated.
std::vector<uint32_t> enlarged(const std::vector<uint32_t>& one, uint32_t factor) {
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < kHeight * factor; ++y) {
    for (uint32_t x = 0; x < kWidth * factor; ++x) out.push_back(one[(y / factor) * kWidth + x / factor]);
  }
  return out;
}

class ClapEditor : public ::testing::Test {
 protected:
  explicit ClapEditor(th::HostOffers offers = {}) : c(offers) {}
  ~ClapEditor() override {
    if (c.plugin && !c.plugin->Destroyed() && gui()) gui()->destroy(raw());
    c.plugin.reset();
    x.destroy(parent);
  }

  const clap_plugin_gui_t* gui() const { return c.plugin->Gui(); }
  const clap_plugin_t* raw() const { return c.plugin->Raw(); }

  // create, set_scale, get_size and set_parent, in the order hosts call them.
  void Open(double scale = 1) {
    ASSERT_TRUE(gui()->create(raw(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui()->set_scale(raw(), scale));
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(gui()->get_size(raw(), &w, &h));
    size = {w, h};
    const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = parent}};
    ASSERT_TRUE(gui()->set_parent(raw(), &window));
    ASSERT_TRUE(gui()->show(raw()));
  }
  void Close() { gui()->destroy(raw()); }

  xcb_window_t Child() {
    auto children = x.children(parent);
    return children.size() == 1 ? children[0] : 0;
  }
  std::vector<uint32_t> Screen() {
    return x.pixels(Child(), static_cast<uint16_t>(size.first), static_cast<uint16_t>(size.second));
  }

  // Real pointer input: the server delivers it to the window under the pointer.
  void Pointer(int16_t px, int16_t py) {
    xcb_test_fake_input(x.conn(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x.screen()->root, px, py, 0);
    x.sync();
  }
  void Button(uint8_t type, uint8_t button) {
    xcb_test_fake_input(x.conn(), type, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    x.sync();
  }
  // A drag on Semitones' dial 40 pixels up (a tenth of its range), each step seen by
  // a tick of the host's timer.
  void DragSemitonesUp() {
    Pointer(50, 60);
    Button(XCB_BUTTON_PRESS, 1);
    c.host.FireTimers();
    Pointer(50, 20);
    c.host.FireTimers();
    Button(XCB_BUTTON_RELEASE, 1);
    c.host.FireTimers();
  }

  // Semitones at 0, the middle of its range, through the host's parameter path (a
  // flush, on the audio thread while active).
  void CentreSemitones() {
    th::InputEvents in{th::ParamValue(0, kSemitones, 0)};
    th::OutputEvents out;
    c.plugin->Flush(in.List(), out.List());
    ASSERT_EQ(c.Value(kSemitones), 0);
  }

  XServer x;
  xcb_window_t parent = x.createParent(1200, 800);
  ClapInstance c;
  std::pair<uint32_t, uint32_t> size{};
};

TEST_F(ClapEditor, OffersAnEmbeddedX11EditorOfAFixedSize) {
  ASSERT_NE(gui(), nullptr);
  EXPECT_TRUE(gui()->is_api_supported(raw(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui()->is_api_supported(raw(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui()->is_api_supported(raw(), CLAP_WINDOW_API_WAYLAND, false));
  const char* api = nullptr;
  bool floating = true;
  ASSERT_TRUE(gui()->get_preferred_api(raw(), &api, &floating));
  EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
  EXPECT_FALSE(floating);

  EXPECT_FALSE(gui()->create(raw(), CLAP_WINDOW_API_X11, true));
  EXPECT_FALSE(gui()->create(raw(), CLAP_WINDOW_API_WAYLAND, false));
  ASSERT_TRUE(gui()->create(raw(), CLAP_WINDOW_API_X11, false));
  EXPECT_FALSE(gui()->create(raw(), CLAP_WINDOW_API_X11, false)) << "a second editor while one exists";
  EXPECT_FALSE(gui()->can_resize(raw()));
  for (double bad : {0.0, -1.0, std::nan(""), 100.0}) EXPECT_FALSE(gui()->set_scale(raw(), bad)) << bad;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(gui()->get_size(raw(), &w, &h));
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  // Any other size is adjusted to the one it has, and refused as a size to set.
  uint32_t aw = 800, ah = 20;
  ASSERT_TRUE(gui()->adjust_size(raw(), &aw, &ah));
  EXPECT_EQ(aw, kWidth);
  EXPECT_EQ(ah, kHeight);
  EXPECT_FALSE(gui()->set_size(raw(), 800, 20));
  EXPECT_TRUE(gui()->set_size(raw(), kWidth, kHeight));
  const clap_window_t none{CLAP_WINDOW_API_X11, {.x11 = 0}};
  EXPECT_FALSE(gui()->set_parent(raw(), &none));
  const clap_window_t other{CLAP_WINDOW_API_WAYLAND, {.x11 = parent}};
  EXPECT_FALSE(gui()->set_parent(raw(), &other));
  EXPECT_EQ(Child(), 0u);
  EXPECT_TRUE(c.host.Timers().empty());
}

TEST_F(ClapEditor, EmbedsAtTheHostsScaleTickedOnlyByTheHostsTimer) {
  const std::vector<uint32_t> fresh = [] {
    quiverline::testing::Instance inst;
    return vst3Panel(inst);
  }();
  const struct {
    double scale;
    bool grantResize;
  } cases[] = {{1, true}, {2, true}, {2, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "scale " << k.scale << (k.grantResize ? "" : ", resize requests refused"));
    c.host.SetAnswers({.requestResize = k.grantResize});
    c.host.ClearLog();
    const size_t threads = Threads();
    Open(k.scale);
    const auto factor = static_cast<uint32_t>(k.scale);
    EXPECT_EQ(size, std::make_pair(kWidth * factor, kHeight * factor));
    // The host sized its window from get_size: the child has that size, whatever
    // the host answers to requests.
    const xcb_window_t child = Child();
    ASSERT_NE(child, 0u);
    auto geometry = x.geometry(child);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, kWidth * factor);
    EXPECT_EQ(geometry->height, kHeight * factor);
    XServer::Property title = x.property(child, XCB_ATOM_WM_NAME);
    EXPECT_EQ(std::string(title.data.begin(), title.data.end()), quiverline::kEditorTitle);

    const std::vector<th::HostTimer> timers = c.host.Timers();
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].periodMs, kTickMs);
    for (const th::HostCall& call : c.host.CallsOf("timer.register")) EXPECT_TRUE(call.onMainThread);
    EXPECT_EQ(c.host.FireTimers(), 1u);
    EXPECT_EQ(Screen(), enlarged(fresh, factor));
    EXPECT_EQ(Threads(), threads) << "the editor started a thread of its own";

    Close();
    EXPECT_TRUE(c.host.Timers().empty());
    auto unregistered = c.host.CallsOf("timer.unregister");
    ASSERT_EQ(unregistered.size(), 1u);
    EXPECT_EQ(unregistered[0].id, timers[0].id);
    EXPECT_EQ(Child(), 0u);
    EXPECT_EQ(c.host.FireTimers(), 0u);
  }
}

TEST_F(ClapEditor, ShowsWhatTheVst3EditorShowsForTheSameValues) {
  struct value {
    clap_id id;
    double plain;
  };
  const struct {
    const char* name;
    std::vector<value> values;
  } cases[] = {
      {"defaults", {}},
      {"WishyWoshy", {{kProgram, 3}}},
      {"edited", {{kSemitones, -7.25}, {kGranularity, 40}, {kStages, 9}, {kMix, 30}}},
  };
  Open();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    quiverline::testing::Instance inst;
    auto params = inst.params();
    th::InputEvents in;
    for (const value& v : k.values) {
      inst.set(v.id, params.Shape(v.id)->Normalize(v.plain));
      in.Add(th::ParamValue(0, v.id, v.plain));
    }
    th::OutputEvents out;
    c.plugin->Flush(in.List(), out.List());
    // The next tick shows the host's values.
    c.host.FireTimers();
    EXPECT_EQ(Screen(), vst3Panel(inst));
  }
}

// The events a flush or block carried for the editor's edits, as "begin 0",
// "value 0 2.4", "end 0".
std::vector<std::string> edits(const th::OutputEvents& out) {
  std::vector<std::string> got;
  for (const th::Event& e : out.Events()) {
    switch (e.Type()) {
      case CLAP_EVENT_PARAM_GESTURE_BEGIN:
        got.push_back("begin " + std::to_string(e.gesture.param_id));
        break;
      case CLAP_EVENT_PARAM_GESTURE_END:
        got.push_back("end " + std::to_string(e.gesture.param_id));
        break;
      case CLAP_EVENT_PARAM_VALUE: {
        char text[64];
        std::snprintf(text, sizeof text, "value %u %.3f", e.value.param_id, e.value.value);
        got.emplace_back(text);
        break;
      }
      default:
        got.push_back("type " + std::to_string(e.Type()));
    }
  }
  return got;
}

TEST_F(ClapEditor, ADragReachesTheHostInTheNextFlushWhileNotProcessing) {
  CentreSemitones();
  Open();
  c.host.FireTimers();
  c.host.ClearLog();

  DragSemitonesUp();
  // A tenth of the range, as the dial's float arithmetic gives it.
  EXPECT_NEAR(c.Value(kSemitones), 2.4, 1e-4);
  // Not processing: the host is asked for a flush, from the main thread.
  const auto requests = c.host.CallsOf("params.request_flush");
  ASSERT_FALSE(requests.empty());
  for (const th::HostCall& r : requests) EXPECT_TRUE(r.onMainThread);
  EXPECT_EQ(c.host.Count("params.rescan"), 0u) << "a dial's edit is no program change";

  th::InputEvents in;
  th::OutputEvents out;
  c.plugin->Flush(in.List(), out.List());
  EXPECT_EQ(edits(out), (std::vector<std::string>{"begin 0", "value 0 2.400", "end 0"}));
  ASSERT_EQ(out.OfType(CLAP_EVENT_PARAM_VALUE).size(), 1u);
  EXPECT_EQ(out.OfType(CLAP_EVENT_PARAM_VALUE)[0].value.value, c.Value(kSemitones));
  EXPECT_TRUE(out.InTimeOrder());
  // Each edit reaches the host once.
  th::OutputEvents again;
  c.plugin->Flush(in.List(), again.List());
  EXPECT_TRUE(again.Events().empty());
}

TEST_F(ClapEditor, ADragReachesTheHostInTheNextBlockWhileProcessing) {
  ASSERT_TRUE(c.plugin->Start(48000, 256));
  th::StereoBuffers buffers(256);
  ASSERT_EQ(c.plugin->Process(*buffers.Block(256)), CLAP_PROCESS_CONTINUE);
  CentreSemitones();
  Open();
  c.host.FireTimers();
  c.host.ClearLog();

  DragSemitonesUp();
  // A tenth of the range, as the dial's float arithmetic gives it.
  EXPECT_NEAR(c.Value(kSemitones), 2.4, 1e-4);
  EXPECT_EQ(c.host.Count("params.request_flush"), 0u) << "the running audio thread carries the edits anyway";

  th::OutputEvents out;
  ASSERT_EQ(c.plugin->Process(*buffers.Block(256, nullptr, out.List())), CLAP_PROCESS_CONTINUE);
  EXPECT_EQ(edits(out), (std::vector<std::string>{"begin 0", "value 0 2.400", "end 0"}));
  th::OutputEvents next;
  ASSERT_EQ(c.plugin->Process(*buffers.Block(256, nullptr, next.List())), CLAP_PROCESS_CONTINUE);
  EXPECT_TRUE(next.Events().empty());
}

TEST_F(ClapEditor, DestroyingThePluginWithItsEditorOpenTakesTheEditorDown) {
  Open();
  c.host.FireTimers();
  ASSERT_NE(Child(), 0u);
  ASSERT_EQ(c.host.Timers().size(), 1u);
  c.plugin->Destroy();
  EXPECT_EQ(c.host.Count("timer.unregister"), 1u);
  EXPECT_TRUE(c.host.Timers().empty());
  EXPECT_EQ(Child(), 0u);
}

TEST_F(ClapEditor, AHundredEditorsLeaveNothingBehind) {
  // The first editor loads what every later one shares (fonts, the X connection's
  // extensions): counted after it.
  Open();
  c.host.FireTimers();
  Close();
  const size_t files = OpenFiles();
  const size_t threads = Threads();
  const size_t topLevels = x.children(x.screen()->root).size();
  for (int i = 0; i < 100; ++i) {
    Open(i % 2 ? 2 : 1);
    c.host.FireTimers();
    Close();
  }
  EXPECT_EQ(OpenFiles(), files);
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(x.children(x.screen()->root).size(), topLevels);
  EXPECT_TRUE(x.children(parent).empty());
  EXPECT_TRUE(c.host.Timers().empty());
  EXPECT_EQ(c.host.Count("timer.register"), c.host.Count("timer.unregister"));
}

// A host without timer-support has no way to tick the editor: create refuses, says
// why, and leaves no window or timer behind.
class ClapEditorWithoutTimers : public ClapEditor {
 protected:
  ClapEditorWithoutTimers() : ClapEditor({.timerSupport = false}) {}
};

TEST_F(ClapEditorWithoutTimers, MakesNoEditor) {
  ASSERT_NE(gui(), nullptr);
  const size_t topLevels = x.children(x.screen()->root).size();
  // Which window system it offers does not depend on the host's timers (a plug-in
  // scanner offers none); making the editor does.
  EXPECT_TRUE(gui()->is_api_supported(raw(), CLAP_WINDOW_API_X11, false));
  c.host.ClearLog();
  EXPECT_FALSE(gui()->create(raw(), CLAP_WINDOW_API_X11, false));
  bool told = false;
  for (const th::HostCall& call : c.host.CallsOf("log")) told = told || call.text.find("timer") != std::string::npos;
  EXPECT_TRUE(told) << "the log says why";
  uint32_t w = 0, h = 0;
  EXPECT_FALSE(gui()->get_size(raw(), &w, &h));
  const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = parent}};
  EXPECT_FALSE(gui()->set_parent(raw(), &window));
  gui()->destroy(raw());
  EXPECT_EQ(Child(), 0u);
  EXPECT_EQ(x.children(x.screen()->root).size(), topLevels);
  EXPECT_EQ(c.host.Count("timer.register"), 0u);
  // The rest of the plug-in works as before.
  th::InputEvents in{th::ParamValue(0, kSemitones, 5)};
  th::OutputEvents out;
  c.plugin->Flush(in.List(), out.List());
  EXPECT_NEAR(c.Value(kSemitones), 5, 1e-5);
}

}  // namespace
}  // namespace quiverline_clap_tests
