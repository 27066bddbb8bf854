/*
 * Reads a plug-in's parameters, program lists and units through its C method tables into plain C++
 * values that a test can compare. Each function asks for the count once, then fetches records by
 * index into zero-filled structs. The results are copies, but the interface pointers passed in
 * must be non-null.
 */
#include "host/parameters.hpp"

#include <cstring>

#include "host/text.hpp"

namespace marlin::testhost {

std::vector<ParameterDescription> DescribeParameters(Vst3IEditController* controller) {
  std::vector<ParameterDescription> out;
  for (int32_t i = 0, n = controller->vtbl->getParameterCount(controller); i < n; ++i) {
    Vst3ParameterInfo info;
    std::memset(&info, 0, sizeof info);
    // Refused entries are dropped, so positions can differ from the plug-in's indexes: if index 1
    // of 3 is refused, index 2 lands at position 1.
    if (controller->vtbl->getParameterInfo(controller, i, &info) != kVst3ResultOk) continue;
    out.push_back({info.id, Utf8(info.title), Utf8(info.shortTitle), Utf8(info.units), info.stepCount,
                   info.defaultNormalizedValue, info.unitId, info.flags});
  }
  return out;
}

std::vector<ProgramList> DescribeProgramLists(Vst3IUnitInfo* units) {
  std::vector<ProgramList> out;
  for (int32_t i = 0, n = units->vtbl->getProgramListCount(units); i < n; ++i) {
    Vst3ProgramListInfo info;
    std::memset(&info, 0, sizeof info);
    if (units->vtbl->getProgramListInfo(units, i, &info) != kVst3ResultOk) continue;
    ProgramList list{info.id, Utf8(info.name), {}};
    // Programs are asked for by the list's ID, not by its index i.
    for (int32_t p = 0; p < info.programCount; ++p) {
      String128 name;
      std::memset(name, 0, sizeof name);
      // A name the plug-in refuses stays empty, so that indices keep their programs.
      bool named = units->vtbl->getProgramName(units, info.id, p, name) == kVst3ResultOk;
      list.programs.push_back(named ? Utf8(name) : std::string());
    }
    out.push_back(std::move(list));
  }
  return out;
}

std::optional<ProgramListID> UnitProgramList(Vst3IUnitInfo* units, UnitID unit) {
  for (int32_t i = 0, n = units->vtbl->getUnitCount(units); i < n; ++i) {
    Vst3UnitInfo info;
    std::memset(&info, 0, sizeof info);
    if (units->vtbl->getUnitInfo(units, i, &info) != kVst3ResultOk || info.id != unit) continue;
    // A unit without a list and an unknown unit both give nullopt.
    if (info.programListId == kVst3NoProgramListId) return std::nullopt;
    return info.programListId;
  }
  return std::nullopt;
}

}  // namespace marlin::testhost
