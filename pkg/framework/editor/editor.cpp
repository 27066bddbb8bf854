/*
 * Forwards an editor's calls to its instance, parameter reads and edits through the shared
 * parameters object and the rest through one std::function each. Every method tests its target
 * first, since an empty std::function would throw std::bad_function_call and a null pointer must
 * not be dereferenced.
 */
#include "pkg/framework/editor/editor.hpp"

#include "pkg/errors/kinds.hpp"

namespace marlin::framework::editor {

std::pair<double, bool> EditorContext::Normalized(uint32_t id) const {
  // The flag tells this 0 from a parameter that really stands at 0, which answers (0, true).
  if (!parameters) return {0, false};
  return parameters->Normalized(id);
}

std::optional<ParameterShape> EditorContext::Shape(uint32_t id) const {
  if (!parameters) return std::nullopt;
  return parameters->Shape(id);
}

std::pair<double, bool> EditorContext::DisplayValue(uint32_t id) const {
  if (!parameters) return {0, false};
  return parameters->DisplayValue(id);
}

errors::Error EditorContext::BeginEdit(uint32_t id) const {
  // No gesture state is kept here, so pairing begin with end is left to the caller.
  if (!parameters) return errors::ErrNotImplemented;
  return parameters->BeginEdit(id);
}

errors::Error EditorContext::PerformEdit(uint32_t id, double normalized) const {
  if (!parameters) return errors::ErrNotImplemented;
  return parameters->PerformEdit(id, normalized);
}

errors::Error EditorContext::EndEdit(uint32_t id) const {
  if (!parameters) return errors::ErrNotImplemented;
  return parameters->EndEdit(id);
}

errors::Error EditorContext::RequestResize(EditorSize size) const {
  if (!resize) return errors::ErrNotImplemented;
  // The size is passed on unchecked, zero or negative included.
  return resize(size);
}

std::pair<EditorTimerStop, errors::Error> EditorContext::StartTimer(std::chrono::nanoseconds interval,
                                                                    std::function<void()> tick) const {
  // The stop function is empty here, so calling it without checking the error would throw.
  if (!startTimer) return {nullptr, errors::ErrNotImplemented};
  return startTimer(interval, std::move(tick));
}

errors::Error EditorContext::MarkDirty() const {
  if (!markDirty) return errors::ErrNotImplemented;
  return markDirty();
}

}  // namespace marlin::framework::editor
