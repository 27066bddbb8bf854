// The instance's state operations on Quiverline: the error texts a failed load
// carries, and a state load voiding a program request left for the audio thread.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "pkg/plugin/component.hpp"
#include "plugins/pitch/quiverline/processor.hpp"

namespace marlin::plugin {
namespace {

std::unique_ptr<componentImpl> newInstance() {
  auto c = std::make_unique<componentImpl>(quiverline::newProcessor());
  EXPECT_FALSE(c->attachFactoryPrograms());
  EXPECT_FALSE(c->Initialize(nullptr));
  return c;
}

TEST(ComponentState, FailedLoadsSayWhichStepRefused) {
  auto source = newInstance();
  ASSERT_FALSE(source->SetParamNormalized(quiverline::kProgram, 1.0));
  auto saved = source->GetState();
  ASSERT_FALSE(saved.err);
  ASSERT_EQ(saved.value.size(), 259u);

  auto edit = [&](auto&& change) {
    std::vector<uint8_t> b = saved.value;
    change(b);
    return b;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {"startup byte 8", edit([](auto& b) { b[86] = 8; }),
       "set component state: load custom state: invalid granular pitch program state"},
      {"bank magic", edit([](auto& b) { b[98] = 'X'; }),
       "set component state: load custom state: invalid program bank state"},
      {"custom block shorter than its header", edit([](auto& b) {
         b[78] = 5;
         b.resize(86 + 5);
       }),
       "set component state: load custom state: unexpected EOF"},
      {"stream ends inside the custom block", edit([](auto& b) { b.resize(200); }),
       "set component state: read custom state: unexpected EOF"},
      {"version 3", edit([](auto& b) { b[6] = 3; }),
       "set component state: unsupported state version: 3 (supported: 1..2)"},
  };
  auto target = newInstance();
  const auto before = target->GetState().value;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(target->SetState(c.bytes).Message(), c.text);
    EXPECT_EQ(target->GetState().value, before);
  }
  ASSERT_FALSE(target->SetState(saved.value));
  EXPECT_EQ(target->GetState().value, saved.value);
}

TEST(ComponentState, ALoadVoidsAPendingProgramRequest) {
  auto c = newInstance();
  framework::plugin::FactoryProgramRules* programs = c->Programs();
  ASSERT_NE(programs, nullptr);
  const auto state = c->GetState().value;

  // While processing runs the controller side only records the request.
  programs->MarkProcessing(true);
  ASSERT_FALSE(c->SetParamNormalized(quiverline::kProgram, 1.0));
  ASSERT_EQ(programs->SelectionWord(), framework::plugin::FactoryProgramRules::kProcessingBit | 4u);

  // A refused state keeps the request; a loaded one drops it and keeps the flag.
  auto broken = state;
  broken[86] = 8;
  ASSERT_TRUE(c->SetState(broken));
  EXPECT_EQ(programs->SelectionWord(), framework::plugin::FactoryProgramRules::kProcessingBit | 4u);
  ASSERT_FALSE(c->SetState(state));
  EXPECT_EQ(programs->SelectionWord(), framework::plugin::FactoryProgramRules::kProcessingBit);

  // Without processing the request stays until the next selection replaces it.
  ASSERT_FALSE(c->SetParamNormalized(quiverline::kProgram, 2.0 / 3));
  programs->MarkProcessing(false);
  EXPECT_EQ(programs->SelectionWord(), 3u);
  EXPECT_EQ(c->GetParamNormalized(quiverline::kProgram), 0);
  ASSERT_FALSE(c->SetParamNormalized(quiverline::kProgram, 1.0 / 3));
  EXPECT_EQ(programs->SelectionWord(), 0u);
  EXPECT_EQ(c->GetParamNormalized(quiverline::kProgram), 1.0 / 3);
}

}  // namespace
}  // namespace marlin::plugin
