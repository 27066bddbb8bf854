#include "pkg/plugin/editor_view_bridge.hpp"

#include <limits>
#include <new>

#include "pkg/errors/format.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

namespace {

constexpr int64_t kMaxCoordinate = std::numeric_limits<int32_t>::max();

}  // namespace

// ---- the record ---------------------------------------------------------------

std::shared_ptr<editorViewBridge> editorViewBridge::create(ComponentRef component, framework::plugin::Plugin& plugin) {
  auto record = std::make_shared<editorViewBridge>();
  componentWrapper* wrapper = &*component;
  record->component = std::move(component);

  // The editor keeps its context for as long as it lives and the record owns the
  // editor, so the context links back weakly.
  std::weak_ptr<editorViewBridge> weak = record;
  EditorContext context;
  context.parameters = std::make_shared<instanceParameters>(wrapper);
  context.resize = [weak](EditorSize size) -> errors::Error {
    auto self = weak.lock();
    return self ? self->requestResize(size) : vst3::ErrNotImplemented;
  };
  context.startTimer = [weak](std::chrono::nanoseconds interval,
                              std::function<void()> tick) -> std::pair<EditorTimerStop, errors::Error> {
    auto self = weak.lock();
    if (!self) return {nullptr, vst3::ErrNotImplemented};
    return self->startTimer(interval, std::move(tick));
  };
  context.markDirty = [wrapper] { return wrapper->markEditorDirty(); };

  record->view = plugin.CreateEditor(context);
  if (!record->view) return nullptr;
  EditorSize size = record->view->InitialSize();
  if (size.Width < 1 || size.Height < 1) return nullptr;
  record->rect = {0, 0, size.Width, size.Height};
  return record;
}

editorViewBridge::~editorViewBridge() {
  // Nothing can tick into an editor that is gone; the editor goes before the
  // instance record it reads parameters through.
  stopTimers();
  view.reset();
}

bool editorViewBridge::attach(EditorPlatform platform, uintptr_t parent) {
  if (attachment != editorAttachment::editorDetached || !view->SupportsPlatform(platform)) return false;
  attachment = editorAttachment::editorAttaching;
  errors::Error err;
  try {
    err = view->Attach(platform, parent);
  } catch (...) {
    // A failure escaping Attach is contained by the export; the attempt still
    // counts as failed, so no timer of it keeps running.
    if (attachment == editorAttachment::editorAttaching) {
      stopTimers();
      attachment = editorAttachment::editorDetached;
    }
    throw;
  }
  if (err) {
    if (attachment == editorAttachment::editorAttaching) {
      stopTimers();
      attachment = editorAttachment::editorDetached;
    }
    return false;
  }
  attachment = editorAttachment::editorAttached;
  // The host let the view go while it was attaching: nothing will remove it later.
  if (!native) remove();
  return true;
}

bool editorViewBridge::remove() {
  if (attachment != editorAttachment::editorAttached) return false;
  attachment = editorAttachment::editorRemoving;
  stopTimers();
  try {
    view->Remove();
  } catch (...) {
    attachment = editorAttachment::editorDetached;
    throw;
  }
  attachment = editorAttachment::editorDetached;
  return true;
}

void editorViewBridge::destroy() {
  native = nullptr;
  remove();
  // Timers started by an Attach that has not returned yet.
  stopTimers();
}

errors::Error editorViewBridge::requestResize(EditorSize size) {
  if (!native) return vst3::ErrNotImplemented;
  int64_t right = int64_t{rect.left} + size.Width;
  int64_t bottom = int64_t{rect.top} + size.Height;
  if (size.Width <= 0 || size.Height <= 0 || right > kMaxCoordinate || bottom > kMaxCoordinate) {
    return vst3::ErrInvalidArgument;
  }
  Vst3ViewRect wanted{rect.left, rect.top, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  // The host confirms through onSize, which is what updates rect.
  tresult r = requestPlugViewResize(native, &wanted);
  if (r != kVst3ResultOk) return errors::Errorf("host resizeView returned %d", {r});
  return {};
}

std::pair<EditorTimerStop, errors::Error> editorViewBridge::startTimer(std::chrono::nanoseconds interval,
                                                                       std::function<void()> tick) {
  if (!tick || interval.count() <= 0) return {nullptr, vst3::ErrInvalidArgument};
  if (!native || (attachment != editorAttachment::editorAttaching &&
                  attachment != editorAttachment::editorAttached)) {
    return {nullptr, vst3::ErrNotImplemented};
  }
  // Whole milliseconds, rounded up: a host timer never fires early.
  const int64_t ns = interval.count();
  const uint64_t period = static_cast<uint64_t>(ns / 1'000'000 + (ns % 1'000'000 != 0 ? 1 : 0));

  auto entry = std::make_shared<viewTick>();
  entry->tick = std::move(tick);
  entry->view = weak_from_this();
  const uint64_t handle = viewHandles().add(std::move(entry));
  PlugViewTimer* timer = startPlugViewTimer(native, handle, period);
  if (!timer) {
    // The host's run loop is the only timer there is on this platform.
    viewHandles().remove(handle);
    return {nullptr, vst3::ErrNotImplemented};
  }
  if (!timers) timers = std::make_unique<std::map<uint64_t, editorTimer>>();
  timers->emplace(handle, editorTimer{[timer, handle] {
                    stopPlugViewTimer(timer);
                    viewHandles().remove(handle);
                  }});

  EditorTimerStop stop = [weak = weak_from_this(), handle] {
    auto self = weak.lock();
    if (!self || !self->timers) return;
    auto it = self->timers->find(handle);
    if (it == self->timers->end()) return;
    editorTimer ending = std::move(it->second);
    self->timers->erase(it);
    ending.stop();
  };
  return {std::move(stop), {}};
}

void editorViewBridge::stopTimers() {
  if (!timers) return;
  // Take them all out first: a host's unregisterTimer may call back into the view.
  std::map<uint64_t, editorTimer> running;
  running.swap(*timers);
  for (auto& [handle, timer] : running) timer.stop();
}

// ---- the handle table ------------------------------------------------------------

uint64_t viewHandleTable::insert(entry e) {
  std::lock_guard lock(mu_);
  const uint64_t handle = next_++;
  entries_.emplace(handle, std::move(e));
  return handle;
}

uint64_t viewHandleTable::add(std::shared_ptr<editorViewBridge> view) { return insert(std::move(view)); }

uint64_t viewHandleTable::add(std::shared_ptr<viewTick> tick) { return insert(std::move(tick)); }

template <typename T>
std::shared_ptr<T> viewHandleTable::find(uint64_t handle) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(handle);
  if (it == entries_.end()) return nullptr;
  auto* found = std::get_if<std::shared_ptr<T>>(&it->second);
  return found ? *found : nullptr;
}

std::shared_ptr<editorViewBridge> viewHandleTable::view(uint64_t handle) { return find<editorViewBridge>(handle); }

std::shared_ptr<viewTick> viewHandleTable::tick(uint64_t handle) { return find<viewTick>(handle); }

void viewHandleTable::remove(uint64_t handle) {
  entry dropped;
  {
    std::lock_guard lock(mu_);
    auto it = entries_.find(handle);
    if (it == entries_.end()) return;
    dropped = std::move(it->second);
    entries_.erase(it);
  }
  // What the entry held may be freed here, outside the lock: an editor's
  // destructor may stop timers, which deletes their handles.
}

viewHandleTable& viewHandles() {
  alignas(viewHandleTable) static unsigned char storage[sizeof(viewHandleTable)];
  static viewHandleTable* table = new (storage) viewHandleTable;
  return *table;
}

}  // namespace marlin::plugin
