// Exported functions of IUnitInfo's program list.
#include <cstring>

#include "bridge/component.h"
#include "pkg/plugin/helpers.hpp"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;

// Presents an instance's factory programs to the host as a single list, or none. The count is
// therefore 1 or 0, and the other calls describe that list and name one of its programs. Both
// reject a null output pointer before looking up the handle, and write to it only once the
// component has answered without an error.
extern "C" int32_t CoreFactoryProgramListCount(uint64_t handle) {
  return exportValue<int32_t>("CoreFactoryProgramListCount", handle, 0,
                              [&](ComponentRef& c) { return c.impl().HasFactoryPrograms() ? 1 : 0; });
}

extern "C" tresult CoreFactoryProgramListInfo(uint64_t handle, Vst3ProgramListInfo* info) {
  return recoverPanicResult("CoreFactoryProgramListInfo", [&]() -> tresult {
    if (!info) return kVst3ResultFalse;
    ComponentRef c = getComponent(handle);
    if (!c) return kVst3ResultFalse;
    auto res = c.impl().FactoryProgramListInfo();
    if (res.err) return kVst3ResultFalse;
    // Clearing the whole record first means no earlier host bytes survive in parts that the
    // assignments below do not write.
    std::memset(info, 0, sizeof *info);
    info->id = res.value.ID;
    copyStringToTChar(res.value.Name, info->name);
    info->programCount = res.value.ProgramCount;
    return kVst3ResultOk;
  });
}

extern "C" tresult CoreFactoryProgramName(uint64_t handle, int32_t listId, int32_t programIndex, uint16_t* name) {
  return recoverPanicResult("CoreFactoryProgramName", [&]() -> tresult {
    if (!name) return kVst3ResultFalse;
    ComponentRef c = getComponent(handle);
    if (!c) return kVst3ResultFalse;
    auto res = c.impl().FactoryProgramName(listId, programIndex);
    if (res.err) return kVst3ResultFalse;
    copyStringToTChar(res.value, name);
    return kVst3ResultOk;
  });
}
