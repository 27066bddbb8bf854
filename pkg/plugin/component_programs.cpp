// The instance's factory program list as the host's IUnitInfo sees it.
#include "pkg/plugin/component.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

bool componentImpl::HasFactoryPrograms() const { return Programs() != nullptr; }

// Fails when the instance has no program list; otherwise returns the list's id, its name and the
// number of its names.
errors::Result<ProgramListInfo> componentImpl::FactoryProgramListInfo() {
  if (!Programs()) return {{}, vst3::ErrInvalidArgument};
  const auto& list = Programs()->List();
  return {{list.ID, list.Name, static_cast<int32_t>(list.Names.size())}, {}};
}

errors::Result<std::string> componentImpl::FactoryProgramName(int32_t listID, int32_t index) {
  if (!Programs()) return {{}, vst3::ErrInvalidArgument};
  const auto& list = Programs()->List();
  // The sign test must come before the cast, which would turn -1 into a huge size_t. With three
  // names, indexes 0 to 2 pass and 3 is refused, as is a list id other than this instance's.
  if (listID != list.ID || index < 0 || static_cast<size_t>(index) >= list.Names.size()) {
    return {{}, vst3::ErrInvalidArgument};
  }
  return {list.Names[static_cast<size_t>(index)], {}};
}

bool componentImpl::TakeUnannouncedProgram() { return driver_.TakeUnannouncedProgram(); }

}  // namespace marlin::plugin
