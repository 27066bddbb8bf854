#include "lv2/quiverline/description.hpp"

#include <lv2/core/lv2.h>
#include <lv2/units/units.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "pkg/framework/state/io.hpp"
#include "plugins/pitch/quiverline/processor.hpp"
#include "plugins/pitch/quiverline/product.hpp"

namespace quiverline::lv2 {

namespace {

// The factory grain length arrives as a float; the editor compares it with the
// program table's doubles, so a float that is one of them stands for that double.
double factoryGrainFromPort(float value) {
  for (double d : kGrainDefaults) {
    if (static_cast<float>(d) == value) return d;
  }
  return value;
}

// The editor's processor learns the factory grain length the way a state load
// teaches it: the processor's own block, header only (startup bits, the length), with
// no program bank data, which leaves the bank as it is.
void setFactoryGrain(marlin::framework::plugin::Processor& p, double length) {
  auto* stateful = marlin::framework::plugin::As<marlin::framework::plugin::StatefulProcessor>(&p);
  if (!stateful || !(length >= 0 && length <= 1)) return;
  uint8_t header[9] = {0};
  const auto bits = std::bit_cast<uint64_t>(length);
  for (int i = 0; i < 8; ++i) header[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  marlin::framework::state::BytesReader in(header);
  (void)stateful->LoadCustomState(in);
}

// The control ports in port order: the parameter each carries and what the bundle's
// data files say of it that the parameter does not.
struct controlPort {
  uint32_t id;
  marlin::lv2::ControlPortText text;
};
const controlPort kControlPorts[] = {
    {kSemitones, {"semitones", LV2_UNITS__semitone12TET}},
    {kGranularity, {"granularity"}},
    {kStages, {"stages"}},
    {kMix, {"mix"}},
    {kProgram, {"program"}},
};

std::vector<uint32_t> controlPortParameters() {
  std::vector<uint32_t> ids;
  for (const controlPort& port : kControlPorts) ids.push_back(port.id);
  return ids;
}

}  // namespace

const marlin::lv2::PluginDescription& Description() {
  // Never destroyed: hosts may call in from their exit handlers.
  static const auto* d = new marlin::lv2::PluginDescription{
      kPluginURI,
      [] { return quiverlineClass().CreateProcessor(); },
      controlPortParameters(),
      // factory_grain: the length a program set for granularity's lowest value, which
      // the editor shows in place of 1 ms.
      {[](const marlin::framework::plugin::Processor& p) {
        return static_cast<float>(static_cast<const processor&>(p).FactoryGrainLength());
      }},
      "urn:hollowmere:quiverline#state",
      "urn:hollowmere:quiverline#seen-ports",
  };
  return *d;
}

const marlin::lv2::BundleDescription& BundleDescription() {
  static const auto* d = [] {
    auto* bundle = new marlin::lv2::BundleDescription{
        &Description(),
        quiverlineClass().GetInfo(),
        LV2_CORE__PitchPlugin,
        "A granular pitch shifter with four factory programs.",
        kUIURI,
        {},
        {{"factory_grain", "The grain length the current program gives granularity's lowest value, for the editor.",
          LV2_UNITS__s, true,
          [](const marlin::framework::plugin::Processor& p) -> const marlin::framework::param::Parameter& {
            return static_cast<const processor&>(p).FactoryGrain();
          }}},
    };
    for (const controlPort& port : kControlPorts) bundle->ControlPorts.push_back(port.text);
    return bundle;
  }();
  return *d;
}

const marlin::lv2::UIDescription& UIDescription() {
  static const auto* d = new marlin::lv2::UIDescription{
      &Description(),
      kUIURI,
      [](marlin::framework::plugin::Processor& p, size_t output, float value) {
        if (output == 0) setFactoryGrain(p, factoryGrainFromPort(value));
      },
  };
  return *d;
}

}  // namespace quiverline::lv2
