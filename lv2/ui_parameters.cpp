/*
 * Holds the values an editor shows and passes its edits to the host. PortEvent stores what the
 * host reports, and PerformEdit stores and then writes out what the user changes, so both
 * directions meet in one normalized value per input port. The parameter objects supply IDs, shapes
 * and conversions and are not themselves changed.
 */
#include "lv2/ui_parameters.hpp"

#include <cmath>

#include "pkg/errors/kinds.hpp"

namespace marlin::lv2 {

// True means the port is known, even if its value was dropped: a NaN or infinite input leaves the
// last value in place, as does an output value its converter rejects.
bool UIParameters::PortEvent(uint32_t index, float value) {
  for (port& p : ports_) {
    if (p.index != index) continue;
    if (std::isfinite(value)) p.normalized = framework::param::clamp01(p.param->Normalize(value));
    return true;
  }
  for (display& d : displays_) {
    if (d.index != index) continue;
    if (auto v = d.source->Value ? d.source->Value(value) : std::nullopt) d.value = *v;
    return true;
  }
  return false;
}

const UIParameters::port* UIParameters::find(uint32_t id) const {
  for (const port& p : ports_) {
    if (p.param->ID() == id) return &p;
  }
  return nullptr;
}

std::pair<double, bool> UIParameters::Normalized(uint32_t id) const {
  const port* p = find(id);
  if (!p) return {0, false};
  return {p->normalized, true};
}

std::optional<framework::editor::ParameterShape> UIParameters::Shape(uint32_t id) const {
  const port* p = find(id);
  if (!p) return std::nullopt;
  return framework::editor::ParameterShape(*p->param);
}

std::pair<double, bool> UIParameters::DisplayValue(uint32_t id) const {
  for (const display& d : displays_) {
    if (d.source->DisplayID == id) return {d.value, true};
  }
  return {0, false};
}

errors::Error UIParameters::BeginEdit(uint32_t id) const {
  const port* p = find(id);
  if (!p) return errors::ErrInvalidArgument;
  if (touch_ && touch_->touch) touch_->touch(touch_->handle, p->index, true);
  return {};
}

errors::Error UIParameters::PerformEdit(uint32_t id, double normalized) const {
  // Writing through the const_cast is allowed because ports_ is mutable.
  auto* p = const_cast<port*>(find(id));
  if (!p || !std::isfinite(normalized)) return errors::ErrInvalidArgument;
  // Stored before the write, so a value the host reports back from inside write_ is not
  // overwritten afterwards.
  p->normalized = framework::param::clamp01(normalized);
  // The port carries the plain value the parameter shows.
  const float plain = static_cast<float>(p->param->Denormalize(p->normalized));
  if (write_) write_(controller_, p->index, sizeof plain, 0, &plain);
  return {};
}

errors::Error UIParameters::EndEdit(uint32_t id) const {
  const port* p = find(id);
  if (!p) return errors::ErrInvalidArgument;
  if (touch_ && touch_->touch) touch_->touch(touch_->handle, p->index, false);
  return {};
}

}  // namespace marlin::lv2
