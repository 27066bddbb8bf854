// Runs a test body against each engine the tests hold to the same values: the plain
// transcription, and the optimised Channel with each instruction set this processor
// offers (the narrower sets stand in for processors without the wider ones), each
// once with its usual crossover between scalar and vector kernel, once with the
// vector kernel at every stage count and once fed through the block call.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "tests/tarngranular/reference_channel.hpp"

namespace marlin::tarngranular::testing {

struct engine {
  bool reference = false;
  Channel::InstructionSet set = Channel::InstructionSet::Baseline;
  bool vectorEverywhere = false;
  bool blocks = false;
};

inline const auto kChannels = ::testing::Values(engine{false, Channel::InstructionSet::Baseline, false},
                                                engine{false, Channel::InstructionSet::Avx2, false},
                                                engine{false, Channel::InstructionSet::Avx2, true},
                                                engine{false, Channel::InstructionSet::Avx512, false},
                                                engine{false, Channel::InstructionSet::Avx512, true});
inline const auto kEngines = ::testing::Values(engine{true}, engine{false, Channel::InstructionSet::Baseline, false},
                                               engine{false, Channel::InstructionSet::Avx2, false},
                                               engine{false, Channel::InstructionSet::Avx2, true},
                                               engine{false, Channel::InstructionSet::Avx512, false},
                                               engine{false, Channel::InstructionSet::Avx512, true},
                                               engine{false, Channel::InstructionSet::Baseline, false, true},
                                               engine{false, Channel::InstructionSet::Avx2, false, true},
                                               engine{false, Channel::InstructionSet::Avx512, false, true});

inline std::string engineName(const ::testing::TestParamInfo<engine>& info) {
  if (info.param.reference) return "reference";
  std::string name = info.param.set == Channel::InstructionSet::Avx512 ? "avx512"
                     : info.param.set == Channel::InstructionSet::Avx2 ? "avx2"
                                                                        : "baseline";
  if (info.param.blocks) return name + "_blocks";
  return info.param.vectorEverywhere ? name + "_vectorEverywhere" : name;
}

inline void PrintTo(const engine& e, std::ostream* os) { *os << engineName(::testing::TestParamInfo<engine>(e, 0)); }

inline bool offered(const engine& e) { return e.reference || Channel::Supports(e.set); }

// A fresh optimised channel set up as the engine names; the processor must offer
// the instruction set.
inline void setUp(Channel& c, const engine& e) {
  if (e.vectorEverywhere) {
    c.Use(e.set, 1);
  } else {
    c.Use(e.set);
  }
}

// The outputs of the inputs fed to the channel one at a time, or, for an engine
// fed through the block call, all in one block.
template <typename C>
std::vector<float> feed(const engine& e, C& channel, const std::vector<float>& inputs) {
  std::vector<float> outputs(inputs.size());
  if constexpr (std::is_same_v<C, Channel>) {
    if (e.blocks) {
      channel.Process(inputs.data(), outputs.data(), static_cast<int64_t>(inputs.size()));
      return outputs;
    }
  }
  for (size_t k = 0; k < inputs.size(); ++k) outputs[k] = channel.Process(inputs[k]);
  return outputs;
}

// Calls body with a fresh engine of the kind named; returns false when this
// processor lacks the instruction set.
template <typename Body>
bool withEngine(const engine& e, Body&& body) {
  if (!offered(e)) return false;
  if (e.reference) {
    reference::Channel c;
    body(c);
    return true;
  }
  Channel c;
  setUp(c, e);
  body(c);
  return true;
}

}  // namespace marlin::tarngranular::testing
