// Edit-controller parameter operations and MIDI mapping.
#include "pkg/errors/format.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;

// Until the parameter layer arrives, each operation here fails through the normal error
// path so the host sees a refusal, never a pretended success.

int32_t componentImpl::GetParameterCount() {
  traceHostCall("IEditController.getParameterCount");
  return 0;
}

errors::Result<ParameterInfo> componentImpl::GetParameterInfo(int32_t index) {
  traceHostCall("IEditController.getParameterInfo", index);
  return {{}, vst3::ErrInvalidArgument};
}

errors::Result<std::string> componentImpl::GetParamStringByValue(uint32_t id, double normalized) {
  traceHostCall("IEditController.getParamStringByValue", id, 0, 0, normalized);
  return {{}, vst3::ErrInvalidArgument};
}

errors::Result<double> componentImpl::GetParamValueByString(uint32_t id, const std::string& /*text*/) {
  traceHostCall("IEditController.getParamValueByString", id);
  return {0, vst3::ErrInvalidArgument};
}

double componentImpl::NormalizedParamToPlain(uint32_t id, double normalized) {
  traceHostCall("IEditController.normalizedParamToPlain", id, 0, 0, normalized);
  return normalized;
}

double componentImpl::PlainParamToNormalized(uint32_t id, double plain) {
  traceHostCall("IEditController.plainParamToNormalized", id, 0, 0, plain);
  return plain;
}

double componentImpl::GetParamNormalized(uint32_t id) {
  traceHostCall("IEditController.getParamNormalized", id, 0, 0, 0);
  return 0;
}

errors::Error componentImpl::SetParamNormalized(uint32_t id, double value) {
  traceHostCall("IEditController.setParamNormalized", id, 0, 0, value);
  return vst3::ErrInvalidArgument;
}

bool componentImpl::HasMIDIControllerMapping() {
  return As<framework::plugin::MIDIControllerMapper>(processor_.get()) != nullptr;
}

errors::Result<uint32_t> componentImpl::GetMIDIControllerAssignment(int32_t, int16_t, int16_t) {
  return {0, vst3::ErrNotImplemented};
}

}  // namespace marlin::plugin
