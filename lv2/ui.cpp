/*
 * Runs an editor inside the X11 window a host supplies and bridges it to the LV2 C interface. The
 * host gets its table from UIDescriptor; instantiate then reads the features and has
 * uiInstance::New connect parameters, timers and resizing to the editor before attaching it. After
 * that the host drives everything: port events go to the UIParameters the editor shares, and idle
 * calls run the timers that are due. The C callbacks that run instance code catch exceptions, so
 * none crosses into the host.
 */
#include "lv2/ui.hpp"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "lv2/features.hpp"
#include "lv2/plugin.hpp"
#include "lv2/ui_parameters.hpp"
#include "pkg/errors/format.hpp"
#include "pkg/errors/kinds.hpp"

namespace marlin::lv2 {

namespace {

namespace ed = framework::editor;
using clock = std::chrono::steady_clock;

// The C table first, so the pointer the host passes back recovers the description.
struct uiDescriptorRecord {
  LV2UI_Descriptor table;
  const UIDescription* description;
};
// Standard layout makes a pointer to the struct and one to its first member interchangeable; the
// cast in descriptionOf depends on it.
static_assert(std::is_standard_layout_v<uiDescriptorRecord>);

// What the UI takes from the host's features; all but the parent are optional.
struct uiFeatures {
  HostFeatures host;
  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  float scaleFactor = 0;  // 0: none given
};

uiFeatures readUIFeatures(const LV2_Feature* const* features) {
  uiFeatures out;
  out.host = ReadFeatures(features);
  const LV2_Options_Option* options = nullptr;
  if (!features) return out;
  for (const LV2_Feature* const* f = features; *f; ++f) {
    const char* uri = (*f)->URI;
    if (!uri) continue;
    if (std::strcmp(uri, LV2_UI__parent) == 0) out.parent = (*f)->data;
    if (std::strcmp(uri, LV2_UI__resize) == 0) out.resize = static_cast<const LV2UI_Resize*>((*f)->data);
    if (std::strcmp(uri, LV2_UI__touch) == 0) out.touch = static_cast<const LV2UI_Touch*>((*f)->data);
    if (std::strcmp(uri, LV2_OPTIONS__options) == 0) options = static_cast<const LV2_Options_Option*>((*f)->data);
  }
  // A resize feature without its function counts as absent, so later code needs to test just the
  // pointer.
  if (out.resize && !out.resize->ui_resize) out.resize = nullptr;
  out.scaleFactor = FindOption<float>(options, out.host.Map, LV2_UI__scaleFactor, LV2_ATOM__Float).value_or(0);
  return out;
}

// One timer the editor started; the host's idle calls run it when due.
struct uiTimer {
  std::chrono::nanoseconds interval;
  clock::time_point next;
  std::function<void()> tick;
  bool stopped = false;
};

// One UI instance. Every function runs on the host's UI thread.
class uiInstance {
 public:
  static errors::Result<std::unique_ptr<uiInstance>> New(const UIDescription& d, const uiFeatures& features,
                                                         LV2UI_Write_Function write, LV2UI_Controller controller);
  // The editor goes first, while the parameters and timers it may still use exist. New's error
  // returns pass through here too, so Remove can reach a view whose Attach failed.
  ~uiInstance() {
    if (view_) view_->Remove();
    view_.reset();
  }

  const HostFeatures& Host() const { return features_.host; }
  uintptr_t Widget() const { return widget_; }
  void PortEvent(uint32_t port, float value);
  void Idle();

 private:
  uiInstance() = default;
  errors::Error requestResize(ed::EditorSize size);
  std::pair<ed::EditorTimerStop, errors::Error> startTimer(std::chrono::nanoseconds interval,
                                                           std::function<void()> tick);

  uiFeatures features_;
  std::shared_ptr<UIParameters> parameters_;
  std::vector<std::shared_ptr<uiTimer>> timers_;
  std::unique_ptr<ed::EditorView> view_;
  uintptr_t widget_ = 0;
};

// Builds the instance step by step in a unique_ptr, so an error return destroys whatever exists by
// then.
errors::Result<std::unique_ptr<uiInstance>> uiInstance::New(const UIDescription& d, const uiFeatures& features,
                                                            LV2UI_Write_Function write, LV2UI_Controller controller) {
  if (!features.parent) return {nullptr, errors::New("the host gave no parent window (ui:parent)")};
  if (!d.ControlPorts || !d.CreateEditor) return {nullptr, errors::New("the plug-in has no editor")};
  std::unique_ptr<uiInstance> self(new uiInstance());
  self->features_ = features;

  auto parameters = d.ControlPorts();
  if (parameters.err) return {nullptr, errors::Errorf("control port parameters: %w", {parameters.err})};
  std::vector<UIParameters::port> ports;
  for (auto& p : parameters.value) {
    if (!p) return {nullptr, errors::New("a control port has no parameter")};
    // Read before the push, which moves p away.
    const double normalized = p->GetNormalized();
    // The index follows from how many ports came before: with five inputs they take
    // kFirstControlPort + 0 to + 4, and the first output, counted below from both lists, takes +
    // 5.
    ports.push_back({kFirstControlPort + static_cast<uint32_t>(ports.size()), std::move(p), normalized});
  }
  std::vector<UIParameters::display> displays;
  for (const UIOutputPort& out : d.OutputPorts) {
    // Keeps a pointer into the description's own vector, which must therefore stay unchanged while
    // the instance lives.
    displays.push_back({kFirstControlPort + static_cast<uint32_t>(ports.size() + displays.size()), &out, out.Initial});
  }
  self->parameters_ =
      std::make_shared<UIParameters>(std::move(ports), std::move(displays), write, controller, features.touch);

  ed::EditorContext context;
  context.parameters = self->parameters_;
  // The callbacks hold the plain address: moving the unique_ptr out at the end leaves the object
  // in place, so they stay valid until the instance is deleted.
  uiInstance* raw = self.get();
  context.resize = [raw](ed::EditorSize size) { return raw->requestResize(size); };
  context.startTimer = [raw](std::chrono::nanoseconds interval, std::function<void()> tick) {
    return raw->startTimer(interval, std::move(tick));
  };
  self->view_ = d.CreateEditor(context);
  if (!self->view_) return {nullptr, errors::New("the plug-in made no editor")};
  // Applied before Attach and InitialSize, so the window and the size reported to the host can
  // reflect it. A refusal is logged and the editor opens anyway.
  if (features.scaleFactor > 0) {
    if (auto* scalable = dynamic_cast<ed::ScalableEditor*>(self->view_.get())) {
      if (auto err = scalable->SetScaleFactor(features.scaleFactor)) {
        LogError(features.host, "UI: scale factor refused: " + err.Message());
      }
    }
  }
  const auto parent = reinterpret_cast<uintptr_t>(features.parent);
  if (auto err = self->view_->Attach("X11EmbedWindowID", parent)) {
    return {nullptr, errors::Errorf("attach the editor: %w", {err})};
  }
  // The host shows this window as the UI's widget: the one the editor made, asked of
  // the editor rather than looked for among the parent's children, where the host may
  // have put windows of its own.
  auto* native = dynamic_cast<ed::NativeWindowEditor*>(self->view_.get());
  self->widget_ = native ? native->NativeWindow() : 0;
  if (self->widget_ == 0) return {nullptr, errors::New("the editor made no window of its own")};
  const ed::EditorSize size = self->view_->InitialSize();
  if (features.resize) features.resize->ui_resize(features.resize->handle, size.Width, size.Height);
  return {std::move(self), {}};
}

errors::Error uiInstance::requestResize(ed::EditorSize size) {
  if (!features_.resize) return errors::ErrNotImplemented;
  if (features_.resize->ui_resize(features_.resize->handle, size.Width, size.Height) != 0) {
    return errors::New("the host refused the size");
  }
  // LV2 hosts do not confirm a size: the request is the confirmation.
  if (view_) return view_->Resize(size);
  // No view: the editor asked while being created or destroyed, so just the host was told.
  return {};
}

// The first tick is due one full interval after the start. An interval of zero or less, or an
// empty tick, is refused.
std::pair<ed::EditorTimerStop, errors::Error> uiInstance::startTimer(std::chrono::nanoseconds interval,
                                                                     std::function<void()> tick) {
  if (interval.count() <= 0 || !tick) return {nullptr, errors::ErrInvalidArgument};
  auto timer = std::make_shared<uiTimer>(uiTimer{interval, clock::now() + interval, std::move(tick)});
  timers_.push_back(timer);
  // timers_ holds the lasting reference. With a weak one, the stop function does nothing when
  // called after the timer was dropped or the instance deleted.
  std::weak_ptr<uiTimer> weak = timer;
  return {[weak] {
            if (auto t = weak.lock()) t->stopped = true;
          },
          {}};
}

void uiInstance::Idle() {
  // A tick may start or stop timers: run over a copy, and forget stopped ones after.
  const auto now = clock::now();
  // Copying the shared pointers keeps this loop valid when a tick's startTimer makes timers_
  // reallocate; a timer started that way is first looked at in a later call.
  const auto due = timers_;
  for (const auto& t : due) {
    // The flag is tested at each turn, so a tick can cancel a timer that comes later in the same
    // pass.
    if (t->stopped || now < t->next) continue;
    // Counted from now, so missed periods are dropped: a 20 ms timer reached 70 ms after its last
    // run ticks once and is next due 20 ms on. Set before the tick, so one that throws also waits
    // its interval.
    t->next = now + t->interval;
    t->tick();
  }
  std::erase_if(timers_, [](const auto& t) { return t->stopped; });
}

void uiInstance::PortEvent(uint32_t port, float value) { parameters_->PortEvent(port, value); }

const UIDescription* descriptionOf(const LV2UI_Descriptor* d) {
  return d ? reinterpret_cast<const uiDescriptorRecord*>(d)->description : nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor* descriptor, const char* pluginURI, const char* /*bundlePath*/,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) noexcept {
  uiFeatures found;
  try {
    found = readUIFeatures(features);
    const UIDescription* description = descriptionOf(descriptor);
    if (!description || !description->PluginURI || !pluginURI || std::strcmp(pluginURI, description->PluginURI) != 0) {
      LogError(found.host, "UI: not a UI of this plug-in");
      return nullptr;
    }
    auto made = uiInstance::New(*description, found, write, controller);
    if (made.err) {
      LogError(found.host, "UI: " + made.err.Message());
      return nullptr;
    }
    if (widget) *widget = reinterpret_cast<LV2UI_Widget>(made.value->Widget());
    // Ownership passes to the host here; cleanup takes it back.
    return made.value.release();
  } catch (const std::exception& e) {
    LogError(found.host, std::string("UI: ") + e.what());
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

void cleanup(LV2UI_Handle h) noexcept {
  try {
    delete static_cast<uiInstance*>(h);
  } catch (...) {
  }
}

void portEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) noexcept {
  // Only control values (format 0, one float); events of other protocols are ignored.
  if (!h || format != 0 || size != sizeof(float) || !buffer) return;
  try {
    float value = 0;
    std::memcpy(&value, buffer, sizeof value);
    static_cast<uiInstance*>(h)->PortEvent(port, value);
  } catch (...) {
  }
}

// A nonzero return would tell the host that the UI was closed, so 0 is returned even after a tick
// threw.
int idle(LV2UI_Handle h) noexcept {
  try {
    if (h) static_cast<uiInstance*>(h)->Idle();
  } catch (...) {
  }
  return 0;
}

const LV2UI_Idle_Interface idleInterface = {idle};

const void* extensionData(const char* uri) noexcept {
  if (uri && std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
  return nullptr;
}

}  // namespace

// The record is made on the first call with a usable description and handed out from then on, so
// one library serves one description. It is not freed, since hosts keep the table pointer.
const LV2UI_Descriptor* UIDescriptor(const UIDescription* description) {
  if (!description || !description->URI) return nullptr;
  static auto* record =
      new uiDescriptorRecord{{description->URI, instantiate, cleanup, portEvent, extensionData}, description};
  return &record->table;
}

}  // namespace marlin::lv2
