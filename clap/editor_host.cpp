#include "clap/editor_host.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "clap/instance.hpp"
#include "pkg/errors/kinds.hpp"

namespace marlin::clap {

namespace ed = framework::editor;

namespace {

// The editor's way to the instance's parameters: reads from the driver's registry and
// the processor's display values, edits through the instance, which applies them and
// tells the host. Main thread only.
class instanceParameters final : public ed::EditorParameters {
 public:
  explicit instanceParameters(Instance& instance) : instance_(instance) {}

  std::pair<double, bool> Normalized(uint32_t id) const override {
    const auto* p = instance_.Driver().Parameters()->Get(id);
    if (!p) return {0, false};
    return {p->GetNormalized(), true};
  }
  std::optional<ed::ParameterShape> Shape(uint32_t id) const override {
    const auto* p = instance_.Driver().Parameters()->Get(id);
    if (!p) return std::nullopt;
    return ed::ParameterShape(*p);
  }
  std::pair<double, bool> DisplayValue(uint32_t id) const override {
    const auto* provider =
        framework::plugin::As<framework::plugin::DisplayValueProvider>(&instance_.Driver().Processor());
    if (!provider) return {0, false};
    return provider->DisplayValue(id);
  }
  errors::Error BeginEdit(uint32_t id) const override { return instance_.EditorBegin(id); }
  errors::Error PerformEdit(uint32_t id, double normalized) const override {
    return instance_.EditorPerform(id, normalized);
  }
  errors::Error EndEdit(uint32_t id) const override { return instance_.EditorEnd(id); }

 private:
  Instance& instance_;
};

// The window-system name the editor's attach takes for an X11 parent.
constexpr const char* kEditorPlatform = "X11EmbedWindowID";

}  // namespace

// The editor's timers by the host's id. Shared with the stop functions the editor
// holds, which may outlive this object's use of them.
struct EditorHost::timers {
  const Instance* instance = nullptr;
  std::map<clap_id, std::function<void()>> ticks;

  void stop(clap_id id) {
    if (ticks.erase(id) == 0) return;
    const auto* t = instance->HostExt().timer;
    if (t && t->unregister_timer) t->unregister_timer(instance->Host(), id);
  }
};

EditorHost::EditorHost(Instance& instance) : instance_(instance), timers_(std::make_shared<timers>()) {
  timers_->instance = &instance_;
}

EditorHost::~EditorHost() { Destroy(); }

bool EditorHost::IsAPISupported(const char* api, bool floating) {
  return api && !floating && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
}

bool EditorHost::HostCanTick(const Instance& instance) {
  const auto* t = instance.HostExt().timer;
  return t && t->register_timer && t->unregister_timer;
}

bool EditorHost::Create(const char* api, bool floating) {
  if (view_ || !IsAPISupported(api, floating)) return false;
  if (!HostCanTick(instance_)) {
    instance_.Log(CLAP_LOG_ERROR, "gui.create refused: the host offers no timer-support to run the editor on");
    return false;
  }
  ed::EditorContext context;
  context.parameters = std::make_shared<instanceParameters>(instance_);
  context.resize = [this](ed::EditorSize size) { return requestResize(size); };
  context.startTimer = [this](std::chrono::nanoseconds interval, std::function<void()> tick) {
    return startTimer(interval, std::move(tick));
  };
  context.markDirty = [this]() -> errors::Error {
    instance_.MarkDirty();
    return {};
  };
  view_ = instance_.Description().Class->CreateEditor(context);
  return view_ != nullptr;
}

void EditorHost::Destroy() {
  if (view_) view_->Remove();
  view_.reset();
  attached_ = false;
  // Timers the editor left running end with it.
  std::vector<clap_id> left;
  for (const auto& [id, tick] : timers_->ticks) left.push_back(id);
  for (clap_id id : left) timers_->stop(id);
}

bool EditorHost::SetScale(double scale) {
  if (!view_ || !std::isfinite(scale) || scale <= 0) return false;
  auto* scalable = dynamic_cast<ed::ScalableEditor*>(view_.get());
  if (!scalable) return false;
  return !scalable->SetScaleFactor(static_cast<float>(scale));
}

bool EditorHost::GetSize(uint32_t* width, uint32_t* height) {
  if (!view_ || !width || !height) return false;
  const ed::EditorSize size = view_->InitialSize();
  if (size.Width <= 0 || size.Height <= 0) return false;
  *width = static_cast<uint32_t>(size.Width);
  *height = static_cast<uint32_t>(size.Height);
  return true;
}

bool EditorHost::AdjustSize(uint32_t* width, uint32_t* height) { return GetSize(width, height); }

bool EditorHost::SetSize(uint32_t width, uint32_t height) {
  uint32_t w = 0, h = 0;
  if (!GetSize(&w, &h) || width != w || height != h) return false;
  if (!attached_) return true;
  return !view_->Resize({static_cast<int32_t>(w), static_cast<int32_t>(h)});
}

bool EditorHost::SetParent(const clap_window_t* window) {
  if (!view_ || attached_ || !window || !window->api || std::strcmp(window->api, CLAP_WINDOW_API_X11) != 0 ||
      window->x11 == 0) {
    return false;
  }
  attaching_ = true;
  auto err = view_->Attach(kEditorPlatform, static_cast<uintptr_t>(window->x11));
  attaching_ = false;
  if (err) {
    instance_.Log(CLAP_LOG_ERROR, "gui: attach the editor: " + err.Message());
    return false;
  }
  attached_ = true;
  return true;
}

// The editor's window is a child of the host's: it shows and hides with its parent.
bool EditorHost::Show() { return view_ != nullptr; }
bool EditorHost::Hide() { return view_ != nullptr; }

void EditorHost::OnTimer(clap_id id) {
  auto it = timers_->ticks.find(id);
  if (it == timers_->ticks.end()) return;
  // A tick may stop its own timer, and with it the function it runs in.
  const std::function<void()> tick = it->second;
  tick();
}

std::pair<ed::EditorTimerStop, errors::Error> EditorHost::startTimer(std::chrono::nanoseconds interval,
                                                                     std::function<void()> tick) {
  if (interval.count() <= 0 || !tick) return {nullptr, errors::ErrInvalidArgument};
  const auto* t = instance_.HostExt().timer;
  if (!t || !t->register_timer) return {nullptr, errors::ErrNotImplemented};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(interval).count();
  const auto period = static_cast<uint32_t>(std::clamp<int64_t>(ms, 1, 1000));
  clap_id id = CLAP_INVALID_ID;
  if (!t->register_timer(instance_.Host(), period, &id) || id == CLAP_INVALID_ID) {
    return {nullptr, errors::New("the host refused a timer")};
  }
  timers_->ticks[id] = std::move(tick);
  std::weak_ptr<timers> weak = timers_;
  return {[weak, id] {
            if (auto table = weak.lock()) table->stop(id);
          },
          {}};
}

errors::Error EditorHost::requestResize(ed::EditorSize size) {
  if (size.Width <= 0 || size.Height <= 0) return errors::ErrInvalidArgument;
  // While it attaches, the editor asks for the size its scale gives, which get_size
  // already told the host: the host made its window that size before set_parent, so
  // there is nothing to ask, and a host that refuses requests during set_parent
  // would otherwise be left with a window larger than the editor in it.
  if (attaching_ && view_ && size == view_->InitialSize()) return view_->Resize(size);
  const auto* gui = instance_.HostExt().gui;
  if (!gui || !gui->request_resize) return errors::ErrNotImplemented;
  if (!gui->request_resize(instance_.Host(), static_cast<uint32_t>(size.Width), static_cast<uint32_t>(size.Height))) {
    return errors::New("the host refused the size");
  }
  // A host that grants a request calls no set_size for it: the grant is the resize.
  if (view_) return view_->Resize(size);
  return {};
}

}  // namespace marlin::clap
