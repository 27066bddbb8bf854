// What a host learns about an instance's parameters and factory programs before it
// shows them: the edit controller's parameter descriptions and the program lists of
// IUnitInfo, with their texts as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vst3/vst3.h"

namespace marlin::testhost {

struct ParameterDescription {
  ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  int32_t stepCount = 0;
  double defaultNormalized = 0;
  UnitID unitId = 0;
  int32_t flags = 0;

  bool IsProgramChange() const { return (flags & kVst3IsProgramChange) != 0; }
};

// Every parameter in the controller's order; an index the controller refuses is left out.
std::vector<ParameterDescription> DescribeParameters(Vst3IEditController* controller);

struct ProgramList {
  ProgramListID id = 0;
  std::string name;
  std::vector<std::string> programs;
};

// Every program list with its program names, in the plug-in's order.
std::vector<ProgramList> DescribeProgramLists(Vst3IUnitInfo* units);

// The program list of a unit, when the unit exists and names one.
std::optional<ProgramListID> UnitProgramList(Vst3IUnitInfo* units, UnitID unit);

}  // namespace marlin::testhost
