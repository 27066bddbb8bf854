// A Quiverline instance record as the factory builds it, without a handle, with a
// recording component handler: what an editor reaches through its EditorContext.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/component_handler.hpp"
#include "pkg/framework/editor/editor.hpp"
#include "pkg/plugin/editor_parameters.hpp"
#include "pkg/plugin/wrapper.hpp"
#include "plugins/pitch/quiverline/processor.hpp"

namespace quiverline::testing {

struct Instance {
  marlin::plugin::componentWrapper w;
  marlin::testhost::HostPtr<marlin::testhost::HostComponentHandler> handler =
      marlin::testhost::MakeHost<marlin::testhost::HostComponentHandler>();

  Instance() {
    w.component = std::make_unique<marlin::plugin::componentImpl>(newProcessor());
    EXPECT_FALSE(w.component->attachFactoryPrograms());
    w.component->SetWrapper(&w);
    EXPECT_FALSE(w.component->Initialize(nullptr));
    w.setComponentHandler(handler->Handler());
    handler->ClearLog();
  }
  ~Instance() { w.releaseComponentHandler(); }

  processor& proc() { return static_cast<processor&>(w.component->Processor()); }
  fw::param::Parameter& param(uint32_t id) { return proc().Control(id); }
  marlin::plugin::instanceParameters params() { return marlin::plugin::instanceParameters(&w); }
  // A context with the parameters only: no timer, no resize, no dirty mark.
  marlin::framework::editor::EditorContext context() {
    marlin::framework::editor::EditorContext c;
    c.parameters = std::make_shared<marlin::plugin::instanceParameters>(&w);
    return c;
  }
  // A host-side change (automation, the host's own controls, a program change).
  void set(uint32_t id, double normalized) { EXPECT_FALSE(w.component->SetParamNormalized(id, normalized)); }
};

}  // namespace quiverline::testing
