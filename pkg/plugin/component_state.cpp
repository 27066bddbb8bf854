// The instance's state operations.
#include "pkg/errors/format.hpp"
#include "pkg/plugin/component.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

using framework::plugin::As;

// Until the state stream arrives, each operation here fails through the normal error
// path so the host sees a refusal, never a pretended success.

errors::Error componentImpl::SetState(void* /*stream*/) { return vst3::ErrNotImplemented; }
errors::Error componentImpl::GetState(void* /*stream*/) { return vst3::ErrNotImplemented; }
errors::Error componentImpl::SetControllerState(void* /*stream*/) { return vst3::ErrNotImplemented; }
errors::Error componentImpl::GetControllerState(void* /*stream*/) { return vst3::ErrNotImplemented; }

}  // namespace marlin::plugin
