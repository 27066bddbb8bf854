// The bundle's UI library through its export, as an LV2 host loads it, on a real X
// server: the widget it hands the host is the editor's own window, and the panel it
// shows for the host's port values is the one the VST3 editor shows for the same
// values, although the UI makes no processor.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "editor/instance.hpp"
#include "editor/xserver.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"

namespace quiverline {
namespace {

using testing::XServer;

constexpr const char* kPluginURI = "urn:hollowmere:quiverline";
// The control inputs after the four audio ports, in the bundle's order, then the
// factory_grain output.
constexpr uint32_t kFirstControl = 4;
constexpr std::array<uint32_t, 5> kControlPorts = {kSemitones, kGranularity, kStages, kMix, kProgram};
constexpr uint32_t kFactoryGrainPort = kFirstControl + kControlPorts.size();

const LV2UI_Descriptor* uiDescriptor() {
  static void* lib = dlopen(QUIVERLINE_LV2_UI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(uint32_t)>(dlsym(lib, "lv2ui_descriptor"));
  return entry ? entry(0) : nullptr;
}

// An LV2 host's side of one UI: the features it offers (URID map, parent, resize,
// options with the scale factor) and what it hears back.
class Host {
 public:
  Host(XServer& x, xcb_window_t parent, float scale) : x_(x), parent_(parent), scale_(scale) {
    map_ = {this, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<Host*>(h)->id(uri); }};
    resize_ = {this, [](LV2UI_Feature_Handle h, int w, int height) {
                 return static_cast<Host*>(h)->onResize(w, height);
               }};
    options_[0] = {LV2_OPTIONS_INSTANCE, 0, id(LV2_UI__scaleFactor), sizeof(float), id(LV2_ATOM__Float), &scale_};
    options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    features_ = {{LV2_URID__map, &map_},
                 {LV2_UI__parent, reinterpret_cast<void*>(uintptr_t{parent})},
                 {LV2_UI__resize, &resize_},
                 {LV2_OPTIONS__options, options_}};
    for (auto& f : features_) pointers_.push_back(&f);
    pointers_.push_back(nullptr);
  }
  ~Host() { close(); }

  bool open() {
    const LV2UI_Descriptor* d = uiDescriptor();
    if (!d) return false;
    d_ = d;
    handle_ = d->instantiate(d, kPluginURI, QUIVERLINE_LV2_BUNDLE, nullptr, this, &widget_, pointers_.data());
    return handle_ != nullptr;
  }
  void close() {
    if (handle_) d_->cleanup(handle_);
    handle_ = nullptr;
  }
  void port(uint32_t index, float value) { d_->port_event(handle_, index, sizeof value, 0, &value); }
  // Host idle calls until the editor's 30 ms timer has ticked once more.
  void idleThroughATick() {
    auto idle = static_cast<const LV2UI_Idle_Interface*>(d_->extension_data(LV2_UI__idleInterface));
    ASSERT_TRUE(idle);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    idle->idle(handle_);
    x_.sync();
  }

  xcb_window_t widget() const { return static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(widget_)); }
  // A window of the host's own that it adds to the parent while the UI asks for its size.
  bool addChildOnResize = false;
  xcb_window_t hostChild = 0;

 private:
  LV2_URID id(const char* uri) { return ids_.emplace(uri, static_cast<LV2_URID>(ids_.size() + 1)).first->second; }
  int onResize(int, int) {
    if (addChildOnResize && !hostChild) {
      hostChild = xcb_generate_id(x_.conn());
      xcb_create_window(x_.conn(), XCB_COPY_FROM_PARENT, hostChild, parent_, 0, 0, 40, 40, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, x_.screen()->root_visual, 0, nullptr);
      xcb_map_window(x_.conn(), hostChild);
      x_.sync();
    }
    return 0;
  }

  XServer& x_;
  xcb_window_t parent_;
  float scale_;
  std::map<std::string, LV2_URID> ids_;
  LV2_URID_Map map_{};
  LV2UI_Resize resize_{};
  LV2_Options_Option options_[2]{};
  std::vector<LV2_Feature> features_;
  std::vector<const LV2_Feature*> pointers_;
  const LV2UI_Descriptor* d_ = nullptr;
  LV2UI_Handle handle_ = nullptr;
  LV2UI_Widget widget_ = nullptr;
};

struct Lv2UI : ::testing::Test {
  XServer x;
  xcb_window_t parent = x.createParent(1200, 600);
  ~Lv2UI() override { x.destroy(parent); }
};

TEST_F(Lv2UI, TheWidgetIsTheEditorsOwnWindowWhenTheHostAddsAChildMeanwhile) {
  // At scale 2 the editor asks the host for its size while it attaches: the host adds
  // a child of its own to the parent then, after the editor's.
  Host host(x, parent, 2);
  host.addChildOnResize = true;
  ASSERT_TRUE(host.open());
  ASSERT_NE(host.hostChild, 0u) << "the host added no child during instantiation";
  const std::vector<xcb_window_t> children = x.children(parent);
  ASSERT_EQ(children.size(), 2u);
  ASSERT_EQ(children.back(), host.hostChild) << "the host's child is the parent's newest";

  EXPECT_EQ(host.widget(), children.front());
  XServer::Property title = x.property(host.widget(), XCB_ATOM_WM_NAME);
  EXPECT_EQ(std::string(title.data.begin(), title.data.end()), kEditorTitle);
  auto geometry = x.geometry(host.widget());
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 554);
  EXPECT_EQ(geometry->height, 186);
}

// What the VST3 editor shows for an instance: the panel its controls make through the
// instance's editor parameters.
std::vector<uint32_t> vst3Panel(testing::Instance& inst) {
  granularControls controls(inst.context());
  controls.readControls(true);
  granularPanel p = controls.panel();
  std::vector<uint32_t> rgb(kPanelPixels);
  p.paint(rgb.data());
  p.paintCaptions(rgb.data());
  return rgb;
}

TEST_F(Lv2UI, ShowsWhatTheVst3EditorShowsForTheSamePortValues) {
  struct edit {
    uint32_t id;
    double plain;
  };
  const struct {
    const char* name;
    std::vector<edit> edits;  // applied to the VST3 instance; the ports then carry its values
    bool sendPorts;
  } cases[] = {
      // No port event yet: a fresh instance's values and factory grain length.
      {"fresh", {}, false},
      {"WishyWoshy", {{kProgram, 3}}, true},
      {"Soft Flange", {{kProgram, 1}}, true},
      {"edited", {{kSemitones, -7.25}, {kGranularity, 40}, {kStages, 9}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Instance inst;
    auto params = inst.params();
    for (const edit& e : c.edits) inst.set(e.id, params.Shape(e.id)->Normalize(e.plain));
    const std::vector<uint32_t> want = vst3Panel(inst);

    Host host(x, parent, 1);
    ASSERT_TRUE(host.open());
    if (c.sendPorts) {
      for (size_t i = 0; i < kControlPorts.size(); ++i) {
        const uint32_t id = kControlPorts[i];
        host.port(kFirstControl + static_cast<uint32_t>(i),
                  static_cast<float>(params.Shape(id)->Denormalize(params.Normalized(id).first)));
      }
      host.port(kFactoryGrainPort, static_cast<float>(params.DisplayValue(kFactoryGrainAliasID).first));
    }
    host.idleThroughATick();
    EXPECT_EQ(x.pixels(host.widget(), kPanelWidth, kPanelHeight), want);
  }
}

}  // namespace
}  // namespace quiverline
