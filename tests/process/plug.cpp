/*
 * Drives one plug-in instance through its C function tables, passing each interface as the first
 * argument of its own calls. Start chains the calls in the order a host makes them and stops at
 * the first that is refused. When the class was not found there is no instance; Start checks for
 * that, the single calls do not.
 */
#include "process/plug.hpp"

#include <gtest/gtest.h>

#include <string>

namespace marlin::testhost {

Plug::Plug(const Factory& factory, std::string_view className) {
  // A failed EXPECT lets the constructor finish; gtest's ASSERT returns and cannot be used in one.
  auto cid = factory.FindClass(className);
  EXPECT_TRUE(cid) << "no class " << std::string(className);
  if (cid) inst_ = CreateInstance(factory, *cid);
}

tresult Plug::Initialize() const { return Component()->vtbl->initialize(Component(), nullptr); }

tresult Plug::Setup(double sampleRate, int32_t maxSamplesPerBlock) const {
  Vst3ProcessSetup setup = MakeProcessSetup(sampleRate, maxSamplesPerBlock);
  return Processor()->vtbl->setupProcessing(Processor(), &setup);
}

tresult Plug::SetActive(bool on) const { return Component()->vtbl->setActive(Component(), on ? 1 : 0); }

tresult Plug::SetProcessing(bool on) const { return Processor()->vtbl->setProcessing(Processor(), on ? 1 : 0); }

tresult Plug::Process(Vst3ProcessData* data) const { return Processor()->vtbl->process(Processor(), data); }

tresult Plug::ActivateBus(int32_t mediaType, int32_t dir, int32_t index, bool on) const {
  return Component()->vtbl->activateBus(Component(), mediaType, dir, index, on ? 1 : 0);
}

double Plug::ParamNormalized(uint32_t id) const { return Controller()->vtbl->getParamNormalized(Controller(), id); }

bool Plug::Start(double sampleRate, int32_t maxSamplesPerBlock) const {
  return *this && Initialize() == kVst3ResultOk && Setup(sampleRate, maxSamplesPerBlock) == kVst3ResultOk &&
         SetActive(true) == kVst3ResultOk && SetProcessing(true) == kVst3ResultOk;
}

}  // namespace marlin::testhost
