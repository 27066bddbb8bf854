/*
 * Forwards an editor's requests for a resize, a timer or a dirty mark to the callbacks held in its
 * context, answering ErrNotImplemented where one is unset.
 */
#include "pkg/plugin/editor.hpp"

#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

errors::Error EditorContext::RequestResize(EditorSize size) const {
  if (!resize) return vst3::ErrNotImplemented;
  return resize(size);
}

std::pair<EditorTimerStop, errors::Error> EditorContext::StartTimer(std::chrono::nanoseconds interval,
                                                                    std::function<void()> tick) const {
  // The stop function is null here, so callers check the error first.
  if (!startTimer) return {nullptr, vst3::ErrNotImplemented};
  return startTimer(interval, std::move(tick));
}

errors::Error EditorContext::MarkDirty() const {
  if (!markDirty) return vst3::ErrNotImplemented;
  return markDirty();
}

}  // namespace marlin::plugin
