// Exported functions of IEditController.
#include "bridge/component.h"
#include "pkg/plugin/helpers.hpp"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

// Serves the host's edit controller calls: state transfer, parameter description and conversion,
// parameter values, and the host's component handler. The controller shares one record with the
// component, so setComponentState applies component state through the same helper as the
// component's own setState. The controller's own state goes to the editor state provider if the
// processor has one, and otherwise falls back to component state. The handler stored by the last
// function is what latency and parameter notifications use to reach the host.
extern "C" tresult CoreEditControllerSetComponentState(uint64_t handle, void* stream) {
  return exportResult("CoreEditControllerSetComponentState", handle, [&](ComponentRef& c) -> tresult {
    c.impl().traceHostCall("IEditController.setComponentState");
    return readComponentState(*c, stream);
  });
}

extern "C" tresult CoreEditControllerSetState(uint64_t handle, void* stream) {
  return exportResult("CoreEditControllerSetState", handle, [&](ComponentRef& c) -> tresult {
    c.impl().traceHostCall("IEditController.setState");
    // The choice of format must match the one made in CoreEditControllerGetState, or bytes saved
    // as editor state would be loaded as component state.
    if (auto* editor = c.impl().EditorStateProvider()) return readEditorState(*editor, stream);
    return readComponentState(*c, stream);
  });
}

extern "C" tresult CoreEditControllerGetState(uint64_t handle, void* stream) {
  return exportResult("CoreEditControllerGetState", handle, [&](ComponentRef& c) -> tresult {
    c.impl().traceHostCall("IEditController.getState");
    if (auto* editor = c.impl().EditorStateProvider()) return writeEditorState(*editor, stream);
    return writeComponentState(c.impl(), stream);
  });
}

extern "C" int32_t CoreEditControllerGetParameterCount(uint64_t handle) {
  return exportValue<int32_t>("CoreEditControllerGetParameterCount", handle, 0,
                              [&](ComponentRef& c) { return c.impl().GetParameterCount(); });
}

extern "C" tresult CoreEditControllerGetParameterInfo(uint64_t handle, int32_t index, Vst3ParameterInfo* info) {
  return exportResult("CoreEditControllerGetParameterInfo", handle, [&](ComponentRef& c) -> tresult {
    auto res = c.impl().GetParameterInfo(index);
    // For an index the component rejects, info is left unwritten.
    if (res.err) return kVst3ResultFalse;
    Vst3ParameterInfo* out = Require(info, "parameter info");
    out->id = res.value.ID;
    copyStringToTChar(res.value.Title, out->title);
    copyStringToTChar(res.value.ShortTitle, out->shortTitle);
    copyStringToTChar(res.value.Units, out->units);
    out->stepCount = res.value.StepCount;
    out->defaultNormalizedValue = res.value.DefaultValue;
    out->unitId = res.value.UnitID;
    out->flags = res.value.Flags;
    return kVst3ResultOk;
  });
}

extern "C" tresult CoreEditControllerGetParamStringByValue(uint64_t handle, uint32_t id, double value,
                                                           uint16_t* string) {
  return exportResult("CoreEditControllerGetParamStringByValue", handle, [&](ComponentRef& c) -> tresult {
    auto res = c.impl().GetParamStringByValue(id, value);
    // The text buffer is written only after the component has formatted the value successfully.
    if (res.err) return kVst3ResultFalse;
    copyStringToTChar(res.value, string);
    return kVst3ResultOk;
  });
}

extern "C" tresult CoreEditControllerGetParamValueByString(uint64_t handle, uint32_t id, const uint16_t* string,
                                                           double* value) {
  return exportResult("CoreEditControllerGetParamValueByString", handle, [&](ComponentRef& c) -> tresult {
    // The host's text is converted to the component's string type first; value is written only if
    // the component can turn that text into a number.
    auto res = c.impl().GetParamValueByString(id, stringFromTChar(string));
    if (res.err) return kVst3ResultFalse;
    *Require(value, "normalized value") = res.value;
    return kVst3ResultOk;
  });
}

extern "C" double CoreEditControllerNormalizedParamToPlain(uint64_t handle, uint32_t id, double value) {
  // For an unknown handle the input is returned unchanged, so 0.25 comes back as 0.25 rather than
  // as a misleading 0.
  return exportValue<double>("CoreEditControllerNormalizedParamToPlain", handle, value,
                             [&](ComponentRef& c) { return c.impl().NormalizedParamToPlain(id, value); });
}

extern "C" double CoreEditControllerPlainParamToNormalized(uint64_t handle, uint32_t id, double value) {
  // As in the opposite conversion, the fallback is the caller's own value.
  return exportValue<double>("CoreEditControllerPlainParamToNormalized", handle, value,
                             [&](ComponentRef& c) { return c.impl().PlainParamToNormalized(id, value); });
}

extern "C" double CoreEditControllerGetParamNormalized(uint64_t handle, uint32_t id) {
  // A result of 0.0 can mean either a parameter at its minimum or a handle that names no instance.
  return exportValue<double>("CoreEditControllerGetParamNormalized", handle, 0.0,
                             [&](ComponentRef& c) { return c.impl().GetParamNormalized(id); });
}

extern "C" tresult CoreEditControllerSetParamNormalized(uint64_t handle, uint32_t id, double value) {
  return exportResult("CoreEditControllerSetParamNormalized", handle, [&](ComponentRef& c) -> tresult {
    // The result is kept aside because the program check below runs whether or not this call
    // succeeded, and the announcement must not alter what the host is told about its parameter.
    const tresult r = resultOf(c.impl().SetParamNormalized(id, value));
    // The host's UI thread: a program applied by this call, or by the audio thread
    // since the host last called here, is announced once, after the controller
    // already holds its values. Hosts that forward the process call's output
    // changes do so through this call.
    if (c.impl().TakeUnannouncedProgram()) c->notifyParamValuesChanged();
    return r;
  });
}

extern "C" tresult CoreEditControllerSetComponentHandler(uint64_t handle, void* handler) {
  return exportResult("CoreEditControllerSetComponentHandler", handle, [&](ComponentRef& c) -> tresult {
    c.impl().traceHostCall("IEditController.setComponentHandler", handler ? 1 : 0);
    // The record takes its own reference on the new handler before releasing the previous one.
    // Setting the same handler again therefore moves its count up by one and back down, never
    // through zero. A null handler clears the field, after which notifications return without
    // calling the host.
    c->setComponentHandler(handler);
    return kVst3ResultOk;
  });
}
