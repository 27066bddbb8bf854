/*
 * Checks which mistakes a parameter builder reports and what parameter it still yields, then how a
 * list of choices becomes a stepped parameter with its own text. Setters are chained; TryBuild
 * returns the parameter with one error whose causes keep their order, while Build returns the
 * parameter alone. Choice gives a builder too, so defaults and flags chain on it the same way. Its
 * options then serve both directions: FormatValue turns a normalized value into a name, and
 * ParseValue turns a name or alias back. Many tests compare whole messages, so a change of wording
 * or number format fails here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/choice.hpp"
#include "pkg/framework/param/errors.hpp"

using namespace marlin;
using namespace marlin::framework::param;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each value equals its index, so the plain values 0, 1 and 2 are normalized to 0, 0.5 and 1.
std::vector<ChoiceOption> abc() { return {{0, "A", {}}, {1, "B", {}}, {2, "C", {}}}; }
}  // namespace

TEST(Builder, ValidationMessages) {
  // Each row holds a builder that is not yet built, so its errors appear only in the loop below.
  // In the steps mismatch row, 2..16 spans 14 steps, not 13. A NaN bound passes the range check
  // because ordered comparisons with NaN are false, but a span of NaN can never equal a step
  // count.
  struct Case {
    const char* what;
    Builder b;
    const char* want;
    std::vector<errors::Error> kinds;  // causes, in order
  } cases[] = {
      {"valid", New(0, "Mix").Range(0, 100), "", {}},
      {"empty range", New(3, "Mix").Range(1, 1), "\"Mix\": min 1, max 1: parameter max must be greater than min",
       {ErrInvalidRange}},
      {"reversed range", New(3, "Mix").Range(1e6, -2.5),
       "\"Mix\": min 1e+06, max -2.5: parameter max must be greater than min", {ErrInvalidRange}},
      {"missing name", New(0, ""), "parameter name must not be empty", {ErrMissingName}},
      {"NaN bound does not trip the range check", New(0, "N").Range(kNaN, 1), "", {}},
      {"steps mismatch", New(2, "Stages").Range(2, 16).Steps(13),
       "\"Stages\": range 2..16 does not span 13 steps: invalid step count", {ErrInvalidStepCount}},
      {"steps over a NaN span", New(2, "S").Range(0, kNaN).Steps(1),
       "\"S\": range 0..NaN does not span 1 steps: invalid step count", {ErrInvalidStepCount}},
      {"NaN default", New(0, "D").Default(kNaN), "default value NaN: invalid number", {ErrInvalidNumber}},
      {"infinite default", New(0, "D").Default(-kInf), "default value -Inf: invalid number", {ErrInvalidNumber}},
      {"negative steps", New(0, "S").Steps(-3), "step count -3: invalid step count", {ErrInvalidStepCount}},
      {"logarithmic stepped", New(0, "L").Range(0, 4).Steps(4).Logarithmic(10),
       "\"L\": logarithmic normalization requires a continuous parameter: invalid step count",
       {ErrInvalidStepCount}},
      {"logarithmic infinite span", New(0, "L").Range(0, kInf).Logarithmic(10),
       "\"L\": logarithmic normalization requires a finite range span: parameter max must be greater than "
       "min",
       {ErrInvalidRange}},
      {"quoted name", New(0, "a\"b\n").Range(2, 1),
       "\"a\\\"b\\n\": min 2, max 1: parameter max must be greater than min", {ErrInvalidRange}},
      // Builder errors first in call order, then the checks in their fixed order.
      {"several", New(0, "").Steps(-1).Default(kInf).Range(5, 5).Steps(2),
       "step count -1: invalid step count\n"
       "default value +Inf: invalid number\n"
       "parameter name must not be empty\n"
       "\"\": min 5, max 5: parameter max must be greater than min\n"
       "\"\": range 5..5 does not span 2 steps: invalid step count",
       {ErrInvalidStepCount, ErrInvalidNumber, ErrMissingName, ErrInvalidRange, ErrInvalidStepCount}},
  };
  for (auto& c : cases) {
    auto [p, err] = c.b.TryBuild();
    // Even a faulty configuration must give a parameter; the error comes beside it, not instead of
    // it.
    ASSERT_NE(p, nullptr) << c.what;
    EXPECT_EQ(err.Message(), c.want) << c.what;
    EXPECT_EQ(static_cast<bool>(err), !c.kinds.empty()) << c.what;
    ASSERT_EQ(err.Causes().size(), c.kinds.empty() ? 0 : c.kinds.size()) << c.what;
    // Checking causes one by one pins their order as well as their kinds, which a search through
    // the joined error would not.
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_TRUE(errors::Is(err.Causes()[i], c.kinds[i])) << c.what << " cause " << i;
    }
  }
}

TEST(Builder, RejectedValuesLeaveTheConfigurationAlone) {
  // The refused NaN and -1 come after good values, so they would show if they overwrote them. The
  // default 4 in 0..10 is 0.4 normalized.
  auto [p, err] = New(0, "D").Range(0, 10).Default(4).Default(kNaN).Steps(10).Steps(-1).TryBuild();
  EXPECT_TRUE(err);
  EXPECT_EQ(p->StepCount(), 10);
  EXPECT_EQ(p->GetPlain(), 4);
  EXPECT_EQ(p->DefaultValue(), 0.4);

  // A NaN default on a fresh builder keeps the plain default 0.
  auto q = New(0, "D").Range(-1, 1).Default(kNaN).Build();  // Build drops the error
  // Plain 0 lies halfway through -1..1, hence 0.5.
  EXPECT_EQ(q->DefaultValue(), 0.5);
  EXPECT_EQ(q->GetPlain(), 0);
  // The default is not checked against the range: it is clamped when normalized.
  EXPECT_EQ(New(0, "D").Range(0, 1).Default(7).Build()->DefaultValue(), 1);
}

TEST(Choice, BuildsAListParameter) {
  auto [p, err] = Choice(4, "Program", abc()).AddFlags(kIsProgramChange).TryBuild();
  EXPECT_FALSE(err);
  EXPECT_EQ(p->Min(), 0);
  EXPECT_EQ(p->Max(), 2);
  EXPECT_EQ(p->StepCount(), 2);
  // AddFlags adds to the flags a choice already has instead of replacing them.
  EXPECT_EQ(p->Flags(), kCanAutomate | kIsList | kIsProgramChange);
  EXPECT_EQ(p->DefaultValue(), 0);
  // Over the range 0..2, normalized 0.5 is plain 1, the second option.
  EXPECT_EQ(p->FormatValue(0.5), "B");
  EXPECT_EQ(p->FormatValue(1), "C");

  // The options are the choice's own: the caller's list may go away.
  std::shared_ptr<Parameter> kept;
  {
    std::vector<ChoiceOption> local = abc();
    kept = Choice(4, "Program", local).Default(1).Build();
  }
  EXPECT_EQ(kept->FormatValue(0.5), "B");
  // The default is given as a plain value: option 1 of 0..2 is stored as 0.5.
  EXPECT_EQ(kept->GetNormalized(), 0.5);
}

TEST(Choice, Formatter) {
  // Called directly, the formatter takes the plain value, not the normalized one FormatValue
  // expects.
  FormatFunc f = choiceFormatter(abc());
  struct {
    double plain;
    const char* want;
  } cases[] = {
      {0, "A"}, {1, "B"}, {2, "C"},
      {1.5, "B"},      // truncated
      {-0.5, "A"},     // truncation toward zero gives 0
      {2.999, "C"},
      {3, "Unknown"}, {-1, "Unknown"}, {1e300, "Unknown"},
      {std::numeric_limits<double>::quiet_NaN(), "Unknown"},
  };
  // Neither 1e300 nor NaN can be converted to an integer with a defined result, so the formatter
  // has to rule them out before it uses a value as an index.
  for (const auto& c : cases) EXPECT_EQ(f(c.plain), c.want) << c.plain;

  // An exact value match wins over the index, first match in list order.
  FormatFunc odd = choiceFormatter({{2, "Two", {}}, {0, "Zero", {}}, {2, "Again", {}}});
  // Index 2 holds "Again", but the first entry whose value is 2 wins. In the same way 0 finds
  // "Zero" by value, although index 0 holds "Two".
  EXPECT_EQ(odd(2), "Two");
  EXPECT_EQ(odd(0), "Zero");
  EXPECT_EQ(odd(1), "Zero");  // no exact match: index 1
}

TEST(Choice, Parser) {
  auto p = Choice(4, "Program",
                  {{0, "Default", {"init"}}, {1, "Soft Flange", {"soft", " padded "}}, {2, "Hard Flange", {}}})
               .Build();
  // The wanted values are normalized: with three options, index 1 is 1/2 and index 2 is 1. Letter
  // case is ignored for names and aliases alike.
  struct {
    const char* text;
    double want;
  } ok[] = {
      {"Default", 0},      {"default", 0},      {"SOFT FLANGE", 0.5}, {"hard flange", 1},
      {"  soft\t", 0.5},   // aliases are compared trimmed
      {"INIT", 0},
  };
  for (const auto& c : ok) {
    auto r = p->ParseValue(c.text);
    EXPECT_FALSE(r.err) << c.text << ": " << r.err.Message();
    EXPECT_EQ(r.value, c.want) << c.text;
  }

  // Names are compared untrimmed.
  // An alias with blanks of its own never equals a trimmed text.
  for (const char* bad : {" Default", "Default ", "Sof", "", "Hard  Flange", "padded", " padded "}) {
    auto r = p->ParseValue(bad);
    EXPECT_TRUE(errors::Is(r.err, ErrUnknownOption)) << bad;
    // The message repeats the text exactly as given, blanks included.
    EXPECT_EQ(r.err.Message(), std::string("unknown option: ") + bad);
    // A failed parse also gives 0, which is the first option's value, so a caller must look at err
    // to tell them apart.
    EXPECT_EQ(r.value, 0);
  }

  auto letters = Choice(0, "Letters", abc()).Build();
  EXPECT_EQ(letters->ParseValue("b").value, 0.5);
  // Two blanks follow the colon: one belongs to the message, the other to the text.
  EXPECT_EQ(letters->ParseValue(" b").err.Message(), "unknown option:  b");
}

TEST(Choice, WithoutOptions) {
  // An empty list is reported, yet the parameter is usable: continuous over 0..1 and without the
  // list flag.
  auto [p, err] = Choice(9, "Empty", {}).TryBuild();
  EXPECT_EQ(err.Message(), "\"Empty\": choice parameter requires at least one option");
  EXPECT_TRUE(errors::Is(err, ErrNoOptions));
  EXPECT_EQ(p->Min(), 0);
  EXPECT_EQ(p->Max(), 1);
  EXPECT_EQ(p->StepCount(), 0);
  EXPECT_EQ(p->Flags(), kCanAutomate);
  EXPECT_EQ(p->FormatValue(0.3), "");
  auto r = p->ParseValue("0.25");  // no parser hook: the number parser
  EXPECT_FALSE(r.err);
  // Over 0..1 the plain and the normalized value are the same, so the parsed number comes back
  // unchanged.
  EXPECT_EQ(r.value, 0.25);
}

TEST(Choice, OneOptionIsAnEmptyRange) {
  // The last index is also the first, so min and max are both 0 and the ordinary range check
  // reports it, not the check for missing options.
  auto [p, err] = Choice(0, "Only", {{0, "Only", {}}}).TryBuild();
  EXPECT_EQ(err.Message(), "\"Only\": min 0, max 0: parameter max must be greater than min");
  EXPECT_EQ(p->StepCount(), 0);
  // With an empty range any normalized value leads to plain 0, so the single name is still shown.
  EXPECT_EQ(p->FormatValue(0.7), "Only");
}
