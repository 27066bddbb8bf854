/*
 * Covers the parameter registry and the smoother's target threshold. A registry takes shared
 * pointers through Add, keeps them in registration order, and finds them by ID or by position as
 * raw pointers, with null for a miss. It reads the live parameters, so a later write to one is
 * visible through the registry.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/param/smoother.hpp"

using namespace marlin;
using namespace marlin::framework::param;

namespace {
// The default range is 0 to 1, so def is the plain and the normalized start value at once.
std::shared_ptr<Parameter> param(uint32_t id, double def = 0) { return New(id, "P").Default(def).Build(); }
}  // namespace

TEST(Registry, AddKeepsOrderAndStopsAtADuplicate) {
  auto reg = NewRegistry();
  auto p0 = param(0), p1 = param(1), again = param(0), p2 = param(2);
  // Add works through its arguments in order and stops at the first ID already taken, without
  // undoing the ones before it: p0 and p1 stay, p2 is never reached.
  errors::Error err = reg->Add(p0, p1, again, p2);
  EXPECT_EQ(err.Message(), "parameter ID already registered: 0");
  EXPECT_TRUE(errors::Is(err, ErrDuplicateID));
  EXPECT_EQ(reg->Count(), 2);
  EXPECT_EQ(reg->GetByIndex(0), p0.get());
  EXPECT_EQ(reg->GetByIndex(1), p1.get());
  EXPECT_EQ(reg->Get(0), p0.get());  // the first registration stays
  EXPECT_EQ(reg->Get(2), nullptr);   // later parameters of the call are not added

  // The failed call left p2 out, so it can be added now. A call with no parameters succeeds.
  EXPECT_FALSE(reg->Add(p2));
  EXPECT_FALSE(reg->Add());
  auto p4 = New(4, "Program").Build();
  // Uniqueness goes by ID, not by object. The first parameter of this call is kept despite the
  // error, which makes the count 4.
  EXPECT_EQ(reg->Add(p4, param(4)).Message(), "parameter ID already registered: 4");
  EXPECT_EQ(reg->Count(), 4);
  EXPECT_EQ(reg->GetByIndex(3), p4.get());
  // The largest ID must print as an unsigned number, not as -1.
  EXPECT_EQ(reg->Add(param(0xFFFFFFFF), param(0xFFFFFFFF)).Message(),
            "parameter ID already registered: 4294967295");
}

TEST(Registry, Lookups) {
  auto reg = NewRegistry();
  // IDs 10 and 3 differ from the positions 0 and 1, so a mix-up of ID and index would show.
  auto a = param(10, 0.25), b = param(3, 0.75);
  ASSERT_FALSE(reg->Add(a, b));

  auto [found, ok] = reg->GetOK(3);
  EXPECT_TRUE(ok);
  EXPECT_EQ(found, b.get());
  auto [missing, okMissing] = reg->GetOK(4);
  EXPECT_FALSE(okMissing);
  EXPECT_EQ(missing, nullptr);

  EXPECT_EQ(reg->GetNormalized(10), std::make_pair(0.25, true));
  // The flag is needed because 0.0 is also a valid value of a registered parameter.
  EXPECT_EQ(reg->GetNormalized(11), std::make_pair(0.0, false));
  a->SetNormalized(0.5);
  EXPECT_EQ(reg->GetNormalized(10), std::make_pair(0.5, true));

  // Index 2 is one past the end; the extremes check that negative and huge values are refused
  // before any access.
  for (int32_t bad : {-1, 2, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    EXPECT_EQ(reg->GetByIndex(bad), nullptr) << bad;
  }
  EXPECT_EQ(reg->GetByIndex(reg->Count()), nullptr);
}

TEST(Registry, AllIsAFreshList) {
  auto reg = NewRegistry();
  EXPECT_TRUE(reg->All().empty());
  auto a = param(1), b = param(0);
  ASSERT_FALSE(reg->Add(a));
  ASSERT_FALSE(reg->Add(b));
  auto all = reg->All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], a.get());
  EXPECT_EQ(all[1], b.get());
  // Changing the returned list must leave the registry's own order and lookups untouched.
  all.clear();
  all.push_back(nullptr);
  EXPECT_EQ(reg->All().size(), 2u);
  EXPECT_EQ(reg->GetByIndex(0), a.get());
}

TEST(Smoother, SetTargetThreshold) {
  Smoother s(SmoothingType::Linear, 1, 0.5);
  EXPECT_FALSE(s.Smoothing());
  // The steps build on each other, since each offer is measured against the current target: 1.4
  // differs from 1 by 0.4 and is ignored, 1.5 differs by 0.5 and is taken, then 1.0 is again 0.5
  // away from 1.5.
  struct {
    double offer;
    double wantTarget;
    bool wantSmoothing;
  } steps[] = {
      {1.4, 1, false},  // a change below the threshold is ignored
      {0.6, 1, false},
      {std::numeric_limits<double>::quiet_NaN(), 1, false},
      {std::numeric_limits<double>::infinity(), 1, false},
      {1.5, 1.5, true},  // exactly the threshold is taken
      {1.0, 1.0, true},
  };
  for (const auto& st : steps) {
    s.SetTarget(st.offer);
    EXPECT_EQ(s.Target(), st.wantTarget) << st.offer;
    EXPECT_EQ(s.Smoothing(), st.wantSmoothing) << st.offer;
  }

  Smoother any;  // threshold 0 takes every change, even none
  any.SetTarget(0);
  EXPECT_TRUE(any.Smoothing());
  any.SetTarget(1e-300);
  EXPECT_EQ(any.Target(), 1e-300);
}
