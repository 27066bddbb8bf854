/*
 * Drives Quiverline's processor directly and checks its parameter texts, reserved memory, grain
 * sizes, audio and saved state. All tests but the one for initialization start from Fixture, which
 * attaches the factory programs and then initializes. Changes reach the processor by automation,
 * by controller edits or by selecting a program, and the tests follow what each does to the
 * startup flags and the factory grain length. Grain sizes are read from the channels after a short
 * render.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "internal/tarngranular/channel.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/state/io.hpp"
#include "pkg/framework/plugin/programs.hpp"
#include "plugins/pitch/quiverline/processor.hpp"

using namespace quiverline;
namespace state = marlin::framework::state;

namespace {

// A processor with its factory program list attached, as an instance has it.
struct Fixture {
  // The rules are built on *p, so p is declared first and therefore destroyed last.
  std::unique_ptr<processor> p = newProcessor();
  std::unique_ptr<marlin::framework::plugin::FactoryProgramRules> programs;

  explicit Fixture(double rate = 44100) {
    auto built = marlin::framework::plugin::NewFactoryProgramRules(*p, p->GetParameters());
    // gtest's ASSERT macros cannot be used in a constructor, so a failure here is recorded and the
    // test body still runs.
    EXPECT_FALSE(built.err) << built.err.Message();
    programs = std::move(built.value);
    EXPECT_FALSE(p->Initialize(rate, 512));
  }

  // Renders 16 samples before reading the size, so that changes made beforehand have reached the
  // channel. Both sides share one output buffer because the audio is discarded.
  int64_t grainAfterBlock() {
    std::vector<float> in(16, 0.25f), out(16);
    p->render(in.data(), in.data(), out.data(), out.data(), 16);
    return p->Channel(0).Size();
  }
};

}  // namespace

TEST(QuiverlineProcessor, ParametersAsTheHostSeesThem) {
  Fixture f;
  auto reg = f.p->GetParameters();
  ASSERT_EQ(reg->Count(), 5);
  EXPECT_EQ(reg->Get(kMix)->FormatValue(0.5), "50.00");
  // Stages runs from 2 in 14 steps, so the middle is 2 + 0.5 × 14 = 9.
  EXPECT_EQ(reg->Get(kStages)->FormatValue(0.5), "9");
  EXPECT_EQ(reg->Get(kProgram)->FormatValue(1.0 / 3), "Soft Flange");
  auto parsed = reg->Get(kProgram)->ParseValue("hard flange");
  ASSERT_FALSE(parsed.err);
  EXPECT_DOUBLE_EQ(parsed.value, 2.0 / 3);
  EXPECT_EQ(reg->Get(kGranularity)->Unit(), "ms");
  EXPECT_EQ(reg->Get(kGranularity)->ShortName(), "Time");
  EXPECT_EQ(reg->Get(kStages)->StepCount(), 14);
  EXPECT_EQ(reg->Get(kProgram)->Flags(), 0x8009u);
  // Granularity's minimum stands for the factory grain length while it is set.
  EXPECT_EQ(reg->Get(kGranularity)->FormatValue(0), "0.2");
  // Four significant digits, as %.4g gives: 1000 still fits, while 10000 needs five and turns to
  // exponent form.
  EXPECT_EQ(f.p->formatGrain(123.456), "123.5");
  EXPECT_EQ(f.p->formatGrain(1000), "1000");
  EXPECT_EQ(f.p->formatGrain(10000), "1e+04");
}

// Some hosts set the user's locale for the whole process; a decimal comma there must
// not reach the texts a host shows and parses back.
TEST(QuiverlineProcessor, GrainTextIgnoresTheHostsLocale) {
  const std::string dir = ::testing::TempDir() + "quiverline-locale";
  // Building the locale in the temporary folder, where LOCPATH points glibc, spares the test from
  // needing de_DE installed.
  const std::string build = "localedef --no-archive -c -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  std::system(("mkdir -p " + dir).c_str());
  ASSERT_EQ(std::system(build.c_str()), 0) << "localedef (package locales) could not build de_DE.UTF-8";
  ::setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  ASSERT_STREQ(probe, "0,5");  // the locale really writes a decimal comma

  Fixture f;
  // Both texts are made while the decimal comma is in force, and compared only after the C locale
  // is back.
  const std::string shown = f.p->formatGrain(123.456);
  const std::string small = f.p->formatGrain(0.2);
  std::setlocale(LC_NUMERIC, "C");
  ::unsetenv("LOCPATH");
  EXPECT_EQ(shown, "123.5");
  EXPECT_EQ(small, "0.2");
}

TEST(QuiverlineProcessor, InitializeRefusesBadRatesAndReservesOneSecond) {
  auto p = newProcessor();
  // NaN fails every ordered comparison, so a plain test for rate <= 0 would let it through. One
  // second plus one sample at 2147483647 no longer fits a signed 32-bit integer.
  for (double bad : {0.0, -1.0, 2147483647.0, std::nan("")}) {
    EXPECT_EQ(p->Initialize(bad, 512).Message(), "invalid Quiverline sample rate");
  }
  EXPECT_EQ(p->Channel(0).Capacity(), 0);
  ASSERT_FALSE(p->Initialize(44100, 512));
  EXPECT_EQ(p->Channel(0).Capacity(), 44101);
  ASSERT_FALSE(p->Initialize(22050, 512));
  // The lower rate needs less room, but the larger reserve from 44100 stays.
  EXPECT_EQ(p->Channel(1).Capacity(), 44101);
}

TEST(QuiverlineProcessor, GrainSizesFromProgramsAutomationAndStartup) {
  Fixture f;
  EXPECT_EQ(f.grainAfterBlock(), 2);  // startup override: 0.0232 ms
  EXPECT_EQ(f.p->Channel(0).Count(), 2);

  f.p->AutomationParameterChanged(kSemitones, 0.75);  // only the pitch override goes
  EXPECT_EQ(f.p->Startup(), kStartupGrain | kStartupStages);
  EXPECT_EQ(f.grainAfterBlock(), 2);

  struct Case {
    int32_t program;
    int64_t grain;
  } programs[] = {{1, 2}, {0, 10}, {3, 28}};
  for (const auto& c : programs) {
    ASSERT_FALSE(f.programs->SelectFromController(c.program / 3.0));
    EXPECT_EQ(f.grainAfterBlock(), c.grain) << "program " << c.program;
    // Program 1 has the same 2-sample grain as the startup override, so only the cleared flags
    // show that the program's own value is in use.
    EXPECT_EQ(f.p->Startup(), 0u);
    EXPECT_EQ(f.p->Control(kMix).GetPlain(), 100);
  }

  f.p->AutomationParameterChanged(kGranularity, 0);  // 1 ms means 1 ms from now on
  // While the factory length is not 0, Granularity's minimum is shown as that length; automating
  // the parameter clears it, and the minimum reads 1 again.
  EXPECT_EQ(f.p->FactoryGrainLength(), 0);
  // The sizes fit the length rounded to whole samples plus one: 1 ms is 44.1 samples, giving 44 +
  // 1 = 45.
  EXPECT_EQ(f.grainAfterBlock(), 45);
  EXPECT_EQ(f.p->GetParameters()->Get(kGranularity)->FormatValue(0), "1");
  f.p->AutomationParameterChanged(kGranularity, 1);
  EXPECT_EQ(f.grainAfterBlock(), 44101);
}

TEST(QuiverlineProcessor, AutomationQuantisesAndPinsMix) {
  Fixture f;
  f.p->AutomationParameterChanged(kMix, 0.3);
  EXPECT_EQ(f.p->Control(kMix).GetPlain(), 100);
  f.p->AutomationParameterChanged(kStages, 0.5);
  EXPECT_EQ(f.p->Control(kStages).GetPlain(), 9);
  f.p->AutomationParameterChanged(7, 0.5);  // unknown IDs are ignored
  // Stages lost its own flag; Mix and the unknown ID cleared none.
  EXPECT_EQ(f.p->Startup(), kStartupPitch | kStartupGrain);
}

TEST(QuiverlineProcessor, EditsSurviveAProgramRoundTrip) {
  Fixture f;
  f.p->ControllerParameterChanged(kSemitones, 0.25);
  const double edited = f.p->Control(kSemitones).GetNormalized();
  ASSERT_FALSE(f.programs->SelectFromController(1.0 / 3));
  // Without this check the test would also pass if selecting a program changed nothing.
  EXPECT_NE(f.p->Control(kSemitones).GetNormalized(), edited);
  ASSERT_FALSE(f.programs->SelectFromController(0));
  EXPECT_EQ(f.p->Control(kSemitones).GetNormalized(), edited);
}

TEST(QuiverlineProcessor, OutputIsTheGrainEngineBitForBit) {
  Fixture f;
  ASSERT_FALSE(f.programs->SelectFromController(1.0));  // WishyWoshy: 28 samples, 4 stages
  f.p->ControllerParameterChanged(kSemitones, 0.9);
  std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
  for (size_t i = 0; i < inL.size(); ++i) {
    inL[i] = std::sin(0.01f * static_cast<float>(i));
    inR[i] = std::cos(0.013f * static_cast<float>(i));
  }
  f.p->render(inL.data(), inR.data(), outL.data(), outR.data(), 4096);

  marlin::tarngranular::Channel left, right;
  left.Reserve(44101);
  right.Reserve(44101);
  // The pitch passes through float before it is widened again; leaving out the cast could change
  // its low bits and break the exact comparison.
  double pitch = static_cast<float>(f.p->Control(kSemitones).GetPlain());
  left.Configure(28, 4, pitch);
  right.Configure(28, 4, pitch);
  for (size_t i = 0; i < inL.size(); ++i) {
    float l = left.Process(inL[i]), r = right.Process(inR[i]);
    // Comparing bytes rather than values also tells 0.0 from -0.0.
    ASSERT_EQ(std::memcmp(&l, &outL[i], 4), 0) << i;
    ASSERT_EQ(std::memcmp(&r, &outR[i], 4), 0) << i;
  }
}

TEST(QuiverlineProcessor, CustomStateHeaderAndRefusals) {
  Fixture f;
  state::BufferWriter out;
  ASSERT_FALSE(f.p->SaveCustomState(out));
  const auto& bytes = out.Bytes();
  // Byte 0 holds the startup flags, bytes 1 to 8 the factory grain length as a double, and the
  // program bank starts at byte 9. The edits below depend on these offsets.
  ASSERT_EQ(bytes.size(), 9u + 164u);
  const uint8_t header[] = {0x07, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xC9, 0x3F};
  EXPECT_EQ(std::memcmp(bytes.data(), header, 9), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 9, "PB01", 4), 0);

  auto refused = [&](std::vector<uint8_t> data) {
    Fixture g;
    // The edit clears the pitch flag first, so a refused load that had already applied the 7 from
    // the data would show up in Startup().
    g.p->ControllerParameterChanged(kSemitones, 0.1);
    state::BytesReader in(data);
    auto err = g.p->LoadCustomState(in);
    EXPECT_TRUE(err);
    EXPECT_EQ(g.p->Startup(), kStartupGrain | kStartupStages);
    EXPECT_EQ(g.p->FactoryGrainLength(), 0.2);
    return err.Message();
  };
  auto badStartup = bytes;
  badStartup[0] = 8;
  EXPECT_EQ(refused(badStartup), "invalid granular pitch program state");
  auto badGrain = bytes;
  double tooLong = 1.5;
  std::memcpy(badGrain.data() + 1, &tooLong, 8);
  EXPECT_EQ(refused(badGrain), "invalid granular pitch program state");
  auto badBank = bytes;
  // The header is still valid here, so the refusal comes from the bank, and the header must not
  // have been applied by then.
  badBank.pop_back();
  EXPECT_EQ(refused(badBank), "invalid program bank state");
  EXPECT_EQ(refused({0x07, 0x00}), "unexpected EOF");

  Fixture g;
  auto loaded = bytes;
  // 3 differs from a new processor's 7, so the value checked can only come from the data.
  loaded[0] = 3;
  state::BytesReader in(loaded);
  ASSERT_FALSE(g.p->LoadCustomState(in));
  EXPECT_EQ(g.p->Startup(), 3u);
}
