/*
 * Checks how a parameter made with New(id, name) maps between plain and normalized values, stores
 * writes, and turns values into text and back. A builder chain ends in Build, which gives a shared
 * pointer, or in TryBuild, which also hands back an error. Normalize and Denormalize are pure
 * conversions here, while SetNormalized and SetPlain change the stored value that GetNormalized
 * and GetPlain read. Linear and stepped results are compared exactly; the logarithmic round trips
 * get a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/errors.hpp"
#include "pkg/framework/param/parameter.hpp"

using namespace marlin;
using namespace marlin::framework::param;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Fourteen steps over 2 to 16 make one step per whole number, so normalized is (plain - 2) / 14.
std::shared_ptr<Parameter> stages() { return New(2, "Stages").Range(2, 16).Steps(14).Default(5).Build(); }
// Without Steps the mapping is continuous: normalized is (plain + 12) / 24, which puts the default
// of 2 at 14 / 24.
std::shared_ptr<Parameter> semitones() { return New(0, "Semitones").Range(-12, 12).Default(2).Build(); }

}  // namespace

TEST(Parameter, NewHasTheDocumentedDefaults) {
  auto [p, err] = New(7, "Gain").TryBuild();
  EXPECT_FALSE(err);
  EXPECT_EQ(p->ID(), 7u);
  EXPECT_EQ(p->Name(), "Gain");
  EXPECT_EQ(p->ShortName(), "Gain");
  EXPECT_EQ(p->Unit(), "");
  EXPECT_EQ(p->Min(), 0);
  EXPECT_EQ(p->Max(), 1);
  EXPECT_EQ(p->StepCount(), 0);
  EXPECT_EQ(p->Flags(), kCanAutomate);
  EXPECT_EQ(p->UnitID(), 0);
  EXPECT_EQ(p->DefaultValue(), 0);
  EXPECT_EQ(p->GetNormalized(), 0);
}

TEST(Parameter, BuilderSetsFieldsAndStartsAtTheDefault) {
  auto p = New(1, "Granularity").ShortName("Time").Unit("ms").Range(1, 1000).Default(1).AddFlags(0x20).Build();
  EXPECT_EQ(p->ShortName(), "Time");
  EXPECT_EQ(p->Unit(), "ms");
  EXPECT_EQ(p->Flags(), kCanAutomate | 0x20);
  // Default takes a plain value. Here 1 is the bottom of the range, so DefaultValue, which is
  // normalized, reads 0.
  EXPECT_EQ(p->DefaultValue(), 0);

  auto s = stages();
  // The plain default 5 lies three steps above the minimum, (5 - 2) / 14.
  EXPECT_EQ(s->DefaultValue(), 3.0 / 14);
  EXPECT_EQ(s->GetNormalized(), 3.0 / 14);
  EXPECT_EQ(s->GetPlain(), 5);
  auto mix = New(3, "Mix").Range(0, 100).Default(50).Build();
  EXPECT_EQ(mix->GetNormalized(), 0.5);
}

TEST(Parameter, SteppedMapping) {
  auto p = stages();
  // Normalizing clamps to the range but does not snap to a step: 9.4 keeps its fraction as 7.4 /
  // 14. NaN counts as the minimum, so no NaN comes out of the conversion.
  struct {
    double plain, want;
  } norm[] = {{9, 0.5}, {9.4, 7.4 / 14}, {2, 0}, {16, 1}, {1, 0}, {30, 1}, {kNaN, 0}, {kInf, 1}, {-kInf, 0}};
  for (const auto& c : norm) EXPECT_EQ(p->Normalize(c.plain), c.want) << c.plain;
  // The way back rounds to the nearest step with halves going up: 1/28 of 14 steps is 0.5 and
  // becomes step 1, plain 3; 0.25 is 3.5 steps and becomes 4, plain 6; 0.52 is 7.28 steps and
  // becomes 7, plain 9.
  struct {
    double n, want;
  } denorm[] = {{0.5, 9}, {1.0 / 28, 3}, {0.52, 9}, {0.25, 6}, {0, 2}, {1, 16}, {1.7, 16}, {-0.3, 2}, {kNaN, 2}};
  for (const auto& c : denorm) EXPECT_EQ(p->Denormalize(c.n), c.want) << c.n;
}

TEST(Parameter, ContinuousMapping) {
  auto p = semitones();
  struct {
    double plain, want;
  } norm[] = {{0, 0.5}, {-12, 0}, {12, 1}, {-20, 0}, {20, 1}, {kNaN, 0}, {kInf, 1}, {-kInf, 0}};
  for (const auto& c : norm) EXPECT_EQ(p->Normalize(c.plain), c.want) << c.plain;
  // No rounding to whole numbers takes place on a continuous parameter; values only scale and
  // clamp, as in 0.25 * 24 - 12 = -6.
  struct {
    double n, want;
  } denorm[] = {{0.5, 0}, {0, -12}, {1, 12}, {1.7, 12}, {-1, -12}, {kNaN, -12}, {0.25, -6}};
  for (const auto& c : denorm) EXPECT_EQ(p->Denormalize(c.n), c.want) << c.n;
}

TEST(Parameter, EmptyRangeMapsEverythingToMin) {
  auto p = New(0, "Flat").Range(3, 3).Build();
  // With Min equal to Max a plain division by the range width would be 0 / 0 or infinite, so the
  // answer is fixed at 0 whatever comes in, and the minimum on the way back.
  for (double plain : {-1.0, 3.0, 4.0, kInf, kNaN}) EXPECT_EQ(p->Normalize(plain), 0) << plain;
  for (double n : {0.0, 0.5, 1.0, kNaN}) EXPECT_EQ(p->Denormalize(n), 3) << n;
}

TEST(Parameter, LogarithmicMapping) {
  auto p = New(0, "Freq").Range(20, 20000).Logarithmic(999).Build();
  // The end points must come out exactly, without the rounding error that the points in between
  // are allowed.
  EXPECT_EQ(p->Denormalize(0), 20);
  EXPECT_EQ(p->Denormalize(1), 20000);
  EXPECT_EQ(p->Denormalize(kNaN), 20);
  EXPECT_EQ(p->Normalize(20), 0);
  EXPECT_EQ(p->Normalize(20000), 1);
  // The curve spends more of the travel on the low end than a line would.
  EXPECT_LT(p->Denormalize(0.5), 20 + 0.5 * 19980);
  EXPECT_GT(p->Denormalize(0.5), 20);
  for (double n : {0.01, 0.1, 0.3, 0.5, 0.77, 0.99}) {
    EXPECT_NEAR(p->Normalize(p->Denormalize(n)), n, 1e-12) << n;
  }
  // The tolerance scales with the value, because the range spans three decades and a fixed one
  // would be too strict at the top or too loose at the bottom.
  for (double plain : {25.0, 100.0, 1000.0, 15000.0}) {
    EXPECT_NEAR(p->Denormalize(p->Normalize(plain)), plain, plain * 1e-12) << plain;
  }
  // A factor too small to matter behaves as a line.
  auto tiny = New(0, "Tiny").Range(0, 10).Logarithmic(1e-17).Build();
  // In double arithmetic 1 + 1e-17 is just 1, so such a factor leaves no curvature to compute
  // with. The results must equal the linear ones exactly: 2.5 / 10 = 0.25.
  EXPECT_EQ(tiny->Normalize(2.5), 0.25);
  EXPECT_EQ(tiny->Denormalize(0.25), 2.5);
}

TEST(Parameter, WritesIgnoreNonFiniteAndClamp) {
  auto p = semitones();
  double start = p->GetNormalized();
  // Setters treat infinities differently from Normalize: Normalize maps them to an end of the
  // range, whereas a write leaves the stored value alone.
  for (double bad : {kNaN, kInf, -kInf}) {
    p->SetNormalized(bad);
    EXPECT_EQ(p->GetNormalized(), start) << bad;
    p->SetPlain(bad);
    EXPECT_EQ(p->GetNormalized(), start) << bad;
  }
  p->SetNormalized(-0.3);
  EXPECT_EQ(p->GetNormalized(), 0);
  p->SetNormalized(1.2);
  EXPECT_EQ(p->GetNormalized(), 1);
  // SetPlain stores the normalized form: (-6 + 12) / 24 = 0.25, which converts back to -6 without
  // loss.
  p->SetPlain(-6);
  EXPECT_EQ(p->GetNormalized(), 0.25);
  EXPECT_EQ(p->GetPlain(), -6);
  p->SetPlain(100);
  EXPECT_EQ(p->GetNormalized(), 1);
}

TEST(Parameter, SetNormalizedRetargetsAnAttachedSmoother) {
  auto p = New(3, "Mix").Range(0, 100).Build();
  Smoother s;
  p->AttachSmoother(&s);
  p->SetNormalized(0.25);
  // The smoother works in plain units, so a normalized 0.25 on a range of 0 to 100 becomes a
  // target of 25.
  EXPECT_EQ(s.Target(), 25);
  EXPECT_TRUE(s.Smoothing());
  p->SetNormalized(kNaN);
  EXPECT_EQ(s.Target(), 25);
  p->DisableSmoothing();
  // Once smoothing is disabled, a write still reaches the stored value but no longer the smoother,
  // which keeps its old target.
  p->SetNormalized(0.5);
  EXPECT_EQ(s.Target(), 25);
  EXPECT_EQ(p->GetNormalized(), 0.5);
}

TEST(Parameter, FormatValue) {
  auto mix = New(3, "Mix").Range(0, 100).Unit("%").Build();
  // FormatValue takes a normalized value and formats its plain counterpart, independent of what
  // the parameter stores. Continuous parameters print two decimals, stepped ones a whole number.
  struct {
    std::shared_ptr<Parameter> p;
    double n;
    const char* want;
  } cases[] = {
      {mix, 0.5, "50.00"},  // the unit is never appended
      {mix, 0.123456, "12.35"},
      {mix, 0, "0.00"},
      {mix, kNaN, "0.00"},  // NaN denormalizes to Min
      {mix, kInf, "100.00"},
      {mix, -kInf, "0.00"},
      {semitones(), 0.5833, "2.00"},  // plain 1.9992
      {semitones(), 0, "-12.00"},
      {stages(), 0.5, "9"},
      {stages(), 1, "16"},
      {stages(), 0.25, "6"},
      {New(0, "Big").Range(0, 1e6).Build(), 1, "1000000.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.p->FormatValue(c.n), c.want) << c.want;

  // The hook receives the plain value, 1000 for normalized 1. The null second argument leaves
  // parsing to the default.
  auto hooked = New(1, "Time").Range(1, 1000).Formatter([](double v) { return "t=" + std::to_string(int(v)); }, nullptr).Build();
  EXPECT_EQ(hooked->FormatValue(1), "t=1000");
}

TEST(Parameter, ParseValueWithoutHook) {
  auto unit = New(0, "Unit").Build();
  // The text is read as a plain value and the result is normalized: "6" semitones gives (6 + 12) /
  // 24 = 0.75. A stepped parameter keeps the fraction here too.
  struct {
    std::shared_ptr<Parameter> p;
    const char* text;
    double want;
  } ok[] = {
      {unit, "5e-1", 0.5},
      {unit, "+0.25", 0.25},
      {unit, "0x1p-2", 0.25},
      {unit, "inf", 1},
      {unit, "-inf", 0},
      {unit, "nan", 0},
      {unit, "7", 1},  // clamped, not refused
      {semitones(), "inf", 1},
      {semitones(), "6", 0.75},
      {stages(), "9", 0.5},
      {stages(), "9.4", 7.4 / 14},
  };
  for (const auto& c : ok) {
    auto r = c.p->ParseValue(c.text);
    EXPECT_FALSE(r.err) << c.text;
    EXPECT_EQ(r.value, c.want) << c.text;
  }
  // The whole text must be a number, so blanks and a unit sign are refused. Overflow such as 1e400
  // is an error, although a spelled-out "inf" is accepted and clamped.
  for (const char* bad : {" 5", "5 ", "", "abc", "1e400", "5%"}) {
    auto r = unit->ParseValue(bad);
    EXPECT_TRUE(errors::Is(r.err, ErrInvalidNumber)) << bad;
    EXPECT_EQ(r.value, 0) << bad;
  }
}

TEST(Parameter, ParseValueWithHook) {
  errors::Error nope = errors::New("nope");
  auto p = New(0, "Hooked").Range(0, 10)
               .Formatter(nullptr, [&](std::string_view t) -> errors::Result<double> {
                 if (t == "half") return {5, {}};
                 return {3, nope};
               })
               .Build();
  auto r = p->ParseValue("half");
  EXPECT_FALSE(r.err);
  // The hook answers in plain units: 5 on a range of 0 to 10 is stored as 0.5.
  EXPECT_EQ(r.value, 0.5);
  // The default parser would accept "1", but with a hook set its refusal is final and its own
  // error comes back.
  r = p->ParseValue("1");
  EXPECT_EQ(r.err, nope);
  EXPECT_EQ(r.value, 0);  // the hook's value is dropped on failure
  EXPECT_EQ(p->FormatValue(0.5), "5.00");  // a missing formatter keeps the default text
}
