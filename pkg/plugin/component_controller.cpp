// Edit-controller parameter operations and MIDI mapping.
#include <algorithm>
#include <cmath>

#include "pkg/framework/param/registry.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;

namespace {

// A processor without a registry has no parameters: lookups find nothing.
std::shared_ptr<framework::param::Registry> registryOf(componentImpl& c) {
  // Drops the error: parameterRegistry leaves value null whenever it reports one, so callers here
  // need only a null check.
  return c.parameterRegistry().value;
}

}  // namespace

// A processor without a registry reports 0 parameters rather than an error, since a plain count
// has no room for one.
int32_t componentImpl::GetParameterCount() {
  traceHostCall("IEditController.getParameterCount");
  auto registry = registryOf(*this);
  return registry ? registry->Count() : 0;
}

// Copies one parameter's description out of the registry. A missing registry passes on its own
// error, while an index for which the registry gives no parameter becomes ErrInvalidArgument.
errors::Result<ParameterInfo> componentImpl::GetParameterInfo(int32_t index) {
  traceHostCall("IEditController.getParameterInfo", index);
  auto registry = parameterRegistry();
  if (registry.err) return {{}, registry.err};
  framework::param::Parameter* p = registry.value->GetByIndex(index);
  if (!p) return {{}, vst3::ErrInvalidArgument};
  ParameterInfo info;
  info.ID = p->ID();
  info.Title = p->Name();
  info.ShortTitle = p->ShortName();
  info.Units = p->Unit();
  info.StepCount = p->StepCount();
  info.DefaultValue = p->DefaultValue();
  info.UnitID = p->UnitID();
  info.Flags = static_cast<int32_t>(p->Flags());
  return {std::move(info), {}};
}

// Only formats the value passed in; the parameter's current value is neither read nor changed.
errors::Result<std::string> componentImpl::GetParamStringByValue(uint32_t id, double normalized) {
  traceHostCall("IEditController.getParamStringByValue", id, 0, 0, normalized);
  auto registry = parameterRegistry();
  if (registry.err) return {{}, registry.err};
  framework::param::Parameter* p = registry.value->Get(id);
  if (!p) return {{}, vst3::ErrInvalidArgument};
  return {p->FormatValue(normalized), {}};
}

errors::Result<double> componentImpl::GetParamValueByString(uint32_t id, const std::string& text) {
  traceHostCall("IEditController.getParamValueByString", id);
  auto registry = parameterRegistry();
  if (registry.err) return {0, registry.err};
  framework::param::Parameter* p = registry.value->Get(id);
  if (!p) return {0, vst3::ErrInvalidArgument};
  // ParseValue's result goes back whole, so text it refuses reaches the caller with the
  // parameter's own error.
  return p->ParseValue(text);
}

// Has no way to report an error, so an unknown id or a missing registry hands the input back
// unchanged: 0.25 in gives 0.25 out. PlainParamToNormalized falls back the same way.
double componentImpl::NormalizedParamToPlain(uint32_t id, double normalized) {
  traceHostCall("IEditController.normalizedParamToPlain", id, 0, 0, normalized);
  auto registry = registryOf(*this);
  framework::param::Parameter* p = registry ? registry->Get(id) : nullptr;
  return p ? p->Denormalize(normalized) : normalized;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
  traceHostCall("IEditController.plainParamToNormalized", id, 0, 0, plain);
  auto registry = registryOf(*this);
  framework::param::Parameter* p = registry ? registry->Get(id) : nullptr;
  return p ? p->Normalize(plain) : plain;
}

double componentImpl::GetParamNormalized(uint32_t id) {
  auto registry = registryOf(*this);
  auto [value, found] = registry ? registry->GetNormalized(id) : std::pair<double, bool>{0, false};
  // Traced after the lookup, unlike in the other methods, so that the trace can carry the value
  // being returned. An unknown id is traced and returned as 0.
  traceHostCall("IEditController.getParamNormalized", id, 0, 0, found ? value : 0);
  return found ? value : 0;
}

errors::Error componentImpl::SetParamNormalized(uint32_t id, double value) {
  traceHostCall("IEditController.setParamNormalized", id, 0, 0, value);
  // The driver applies the value and its error goes back unchanged. Editor edits come through here
  // too, from instanceParameters::PerformEdit.
  return driver_.SetFromController(id, value);
}

bool componentImpl::HasMIDIControllerMapping() {
  return As<framework::plugin::MIDIControllerMapper>(&Processor()) != nullptr;
}

// Checks the bus, channel and controller before asking the processor, then checks its answer
// against the registry. Each refusal, including a controller that is simply not mapped, returns
// ErrInvalidArgument.
errors::Result<uint32_t> componentImpl::GetMIDIControllerAssignment(int32_t busIndex, int16_t channel,
                                                                    int16_t controller) {
  auto* mapper = As<framework::plugin::MIDIControllerMapper>(&Processor());
  if (!mapper) return {0, vst3::ErrInvalidArgument};
  // SetupProcessing fills busConfig_ if it is still empty; before that, the processor is asked for
  // its buses directly.
  auto config = busConfig_ ? busConfig_ : Processor().GetBuses();
  if (!config || busIndex < 0 ||
      busIndex >= config->GetBusCount(static_cast<int32_t>(framework::bus::MediaType::Event),
                                      static_cast<int32_t>(framework::bus::Direction::Input))) {
    return {0, vst3::ErrInvalidArgument};
  }
  // The unsigned cast folds both range checks into one: -1 becomes 65535 and is refused. Channels
  // 0 to 15 and controllers 0 to 129 pass.
  if (static_cast<uint16_t>(channel) >= 16 || static_cast<uint16_t>(controller) >= 130) {
    return {0, vst3::ErrInvalidArgument};
  }
  auto found = mapper->MIDIControllerAssignment(busIndex, channel, controller);
  if (!found.found) return {0, vst3::ErrInvalidArgument};
  auto registry = Processor().GetParameters();
  // An id the registry does not know is never handed to the host, and 0xFFFFFFFF is refused before
  // any lookup.
  if (!registry || found.id == 0xFFFFFFFFu || !registry->Get(found.id)) return {0, vst3::ErrInvalidArgument};
  return {found.id, {}};
}

}  // namespace marlin::plugin
