/*
 * Lets an editor read and change the parameters of one plug-in instance through its wrapper. Apart
 * from display values, which come from the processor, every call first looks the id up in the
 * registry through resolve. A change is applied to the component and then reported to the host,
 * between the begin and end notices the editor sends. No state is kept here between calls.
 */
#include "pkg/plugin/editor_parameters.hpp"

#include <algorithm>
#include <cmath>

#include "pkg/framework/param/registry.hpp"
#include "pkg/plugin/wrapper.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

namespace {

// Null covers a missing wrapper, component, registry or parameter alike. The pointer does not own
// the parameter, which lives only as long as something else holds the registry.
framework::param::Parameter* resolve(componentWrapper* w, uint32_t id) {
  if (!w || !w->component) return nullptr;
  auto registry = w->component->parameterRegistry();
  if (registry.err) return nullptr;
  return registry.value->Get(id);
}

}  // namespace

std::pair<double, bool> instanceParameters::Normalized(uint32_t id) const {
  framework::param::Parameter* p = resolve(wrapper, id);
  // The flag tells an unknown id apart from a parameter whose value really is 0.
  if (!p) return {0, false};
  return {p->GetNormalized(), true};
}

std::optional<framework::editor::ParameterShape> instanceParameters::Shape(uint32_t id) const {
  framework::param::Parameter* p = resolve(wrapper, id);
  if (!p) return std::nullopt;
  return framework::editor::ParameterShape(*p);
}

std::pair<double, bool> instanceParameters::DisplayValue(uint32_t id) const {
  // Repeats the null checks because this path does not go through resolve.
  if (!wrapper || !wrapper->component) return {0, false};
  auto* provider = framework::plugin::As<framework::plugin::DisplayValueProvider>(&wrapper->component->Processor());
  if (!provider) return {0, false};
  return provider->DisplayValue(id);
}

errors::Error instanceParameters::BeginEdit(uint32_t id) const {
  if (!resolve(wrapper, id)) return vst3::ErrInvalidArgument;
  wrapper->notifyParamBeginEdit(id);
  return {};
}

errors::Error instanceParameters::PerformEdit(uint32_t id, double normalized) const {
  if (!resolve(wrapper, id)) return vst3::ErrInvalidArgument;
  // Must precede the clamp: NaN would pass through std::clamp unchanged, and an infinity would
  // turn into a valid-looking 0 or 1.
  if (!std::isfinite(normalized)) return vst3::ErrInvalidArgument;
  double clamped = std::clamp(normalized, 0.0, 1.0);
  // Set first, so that an edit the component refuses is never reported to the host. Both calls get
  // the clamped value: 1.2 is stored and reported as 1.0.
  if (auto err = wrapper->component->SetParamNormalized(id, clamped)) return err;
  wrapper->notifyParamPerformEdit(id, clamped);
  return {};
}

errors::Error instanceParameters::EndEdit(uint32_t id) const {
  if (!resolve(wrapper, id)) return vst3::ErrInvalidArgument;
  wrapper->notifyParamEndEdit(id);
  return {};
}

}  // namespace marlin::plugin
