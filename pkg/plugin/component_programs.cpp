// The instance's factory program list.
#include "pkg/errors/format.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;

// Until the factory program list arrives, each operation here fails through the normal error
// path so the host sees a refusal, never a pretended success.

bool componentImpl::HasFactoryPrograms() const { return false; }

errors::Result<ProgramListInfo> componentImpl::FactoryProgramListInfo() {
  return {{}, vst3::ErrNotImplemented};
}

errors::Result<std::string> componentImpl::FactoryProgramName(int32_t, int32_t) {
  return {{}, vst3::ErrNotImplemented};
}

}  // namespace marlin::plugin
