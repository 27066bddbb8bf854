/*
 * Checks how a program bank keeps one table of control values per program and swaps them with live
 * parameters. Select stores the live values in the slot of the program being left, then copies the
 * entered program's slot into the parameters; a bound selector, when there is one, names the
 * program being left. Encode, Save and Load work on the table alone, so the tests read the table
 * through Encode and the live side through the parameters, and compare both after each step.
 * In-memory streams stand in for files, to deliver pieces, short writes and errors on demand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "internal/programbank/bank.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/errors/kinds.hpp"

using namespace marlin;
using framework::param::New;
using framework::param::Parameter;
using programbank::Bank;

namespace {

struct memWriter {
  std::vector<uint8_t> data;
  errors::Error fail;
  // A count below the span's size is returned without an error, so the caller notices a short
  // write only by comparing counts.
  size_t accept = SIZE_MAX;  // bytes taken per call
  int calls = 0;
  errors::Result<size_t> Write(std::span<const uint8_t> p) {
    ++calls;
    if (fail) return {0, fail};
    size_t n = std::min(accept, p.size());
    data.insert(data.end(), p.begin(), p.begin() + static_cast<ptrdiff_t>(n));
    return {n, {}};
  }
};

// Once the data is used up, Read returns 0 with no error, which is how end of stream looks to
// Load.
struct memReader {
  explicit memReader(std::vector<uint8_t> d) : data(std::move(d)) {}
  std::vector<uint8_t> data;
  size_t pos = 0;
  size_t perRead = SIZE_MAX;
  errors::Error fail;
  errors::Result<int32_t> Read(std::span<uint8_t> p) {
    if (fail) return {0, fail};
    // The least of the per-call limit, the room offered and the bytes left; pos never passes the
    // end, so the subtraction cannot wrap.
    size_t n = std::min({perRead, p.size(), data.size() - pos});
    if (n > 0) std::memcpy(p.data(), data.data() + pos, n);
    pos += n;
    return {static_cast<int32_t>(n), {}};
  }
};

constexpr int32_t kPrograms = 4;
constexpr int32_t kControls = 5;

// Slot values that tell program and control apart: (p * 10 + c + 1) / 64.
double initial(int32_t p, int32_t c) { return (p * 10 + c + 1) / 64.0; }

// The bank works on raw Parameter pointers, so params must outlive it: declared before bank, it is
// destroyed after it. The selector starts unbound; tests that need it call BindSelector.
struct BankFixture : ::testing::Test {
  std::vector<std::shared_ptr<Parameter>> params;
  std::shared_ptr<Parameter> selector = New(4, "Program").Range(0, 3).Steps(3).Build();
  std::unique_ptr<Bank> bank;

  BankFixture() {
    std::vector<Parameter*> controls;
    for (int32_t c = 0; c < kControls; ++c) {
      params.push_back(New(static_cast<uint32_t>(c), "C").Build());
      controls.push_back(params.back().get());
    }
    bank = Bank::New(controls, kPrograms, initial);
  }

  // Base 0.5 gives 0.50, 0.51 up to 0.54. valuesFrom computes the same expression, so the tests
  // can compare doubles exactly.
  void setControls(double base) {
    for (int32_t c = 0; c < kControls; ++c) params[c]->SetNormalized(base + c / 100.0);
  }
  std::vector<double> controlValues() const {
    std::vector<double> v;
    for (const auto& p : params) v.push_back(p->GetNormalized());
    return v;
  }
  // Shows the stored table, not the live parameters: edits to the current program appear here only
  // after a switch has written them back.
  std::vector<double> slot(int32_t program) const { return slotOf(bank->Encode(), program); }
  static std::vector<double> slotOf(const std::vector<uint8_t>& chunk, int32_t program) {
    std::vector<double> v;
    for (int32_t c = 0; c < kControls; ++c) {
      uint64_t bits = 0;
      // Skips the 4 magic bytes, then whole programs of 5 doubles: program 1, control 2 is value
      // 7, at byte 4 + 8 * 7 = 60.
      std::memcpy(&bits, chunk.data() + 4 + 8 * (program * kControls + c), 8);  // little-endian host
      v.push_back(std::bit_cast<double>(bits));
    }
    return v;
  }
  static std::vector<double> expectedSlot(int32_t program) {
    std::vector<double> v;
    for (int32_t c = 0; c < kControls; ++c) v.push_back(initial(program, c));
    return v;
  }
  static std::vector<double> valuesFrom(double base) {
    std::vector<double> v;
    for (int32_t c = 0; c < kControls; ++c) v.push_back(base + c / 100.0);
    return v;
  }
};

}  // namespace

TEST_F(BankFixture, ChunkLayout) {
  std::vector<uint8_t> chunk = bank->Encode();
  // 4 magic bytes plus 4 programs * 5 controls * 8 bytes = 164.
  ASSERT_EQ(chunk.size(), 164u);
  EXPECT_EQ(bank->ChunkSize(), 164u);
  EXPECT_EQ(std::memcmp(chunk.data(), "PB01", 4), 0);
  // Program-major little-endian doubles: value 7 is program 1, control 2.
  uint64_t bits = std::bit_cast<uint64_t>(initial(1, 2));
  // Shifting picks the bytes lowest first, so this check of the byte order does not depend on the
  // host's own.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(chunk[4 + 8 * 7 + i], static_cast<uint8_t>(bits >> (8 * i)));
  for (int32_t p = 0; p < kPrograms; ++p) EXPECT_EQ(slot(p), expectedSlot(p));
}

TEST_F(BankFixture, OutOfRangeSelectChangesNothing) {
  setControls(0.5);
  // kPrograms itself, 4, is the first index past the end; the two extremes would expose index
  // arithmetic done before the range check.
  for (int32_t bad : {-1, kPrograms, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
    bank->Select(bad);
  }
  EXPECT_EQ(controlValues(), valuesFrom(0.5));
  // active is still 0: selecting 0 is a re-selection and does nothing either.
  bank->Select(0);
  EXPECT_EQ(controlValues(), valuesFrom(0.5));
  for (int32_t p = 0; p < kPrograms; ++p) EXPECT_EQ(slot(p), expectedSlot(p));
}

TEST_F(BankFixture, SelectWithoutSelectorFollowsTheLastIndex) {
  setControls(0.5);
  bank->Select(2);
  EXPECT_EQ(slot(0), valuesFrom(0.5));  // written back
  EXPECT_EQ(controlValues(), expectedSlot(2));
  bank->Select(2);  // current program: nothing
  EXPECT_EQ(controlValues(), expectedSlot(2));
  setControls(0.25);
  bank->Select(0);
  EXPECT_EQ(slot(2), valuesFrom(0.25));
  EXPECT_EQ(controlValues(), valuesFrom(0.5));  // edits survive the round trip
}

TEST_F(BankFixture, SelectorNamesTheProgramBeingLeft) {
  bank->BindSelector(selector.get());
  selector->SetPlain(1);
  setControls(0.5);
  bank->Select(1);  // the selector says 1 is current
  EXPECT_EQ(controlValues(), valuesFrom(0.5));
  EXPECT_EQ(slot(1), expectedSlot(1));

  bank->Select(2);
  EXPECT_EQ(slot(1), valuesFrom(0.5));
  // Without a selector the bank would have left program 0 here and overwritten its slot.
  EXPECT_EQ(slot(0), expectedSlot(0));  // the last index passed no longer counts
  EXPECT_EQ(controlValues(), expectedSlot(2));
}

TEST_F(BankFixture, SelectorOffTheProgramListStoresNothing) {
  auto wide = New(4, "Program").Range(0, 10).Steps(10).Build();
  bank->BindSelector(wide.get());
  // 7 is valid for this selector but names no slot of a 4-program bank, so there is nowhere to
  // store the edits; the entered program is still applied.
  wide->SetPlain(7);
  setControls(0.5);
  bank->Select(0);
  EXPECT_EQ(controlValues(), expectedSlot(0));
  for (int32_t p = 0; p < kPrograms; ++p) EXPECT_EQ(slot(p), expectedSlot(p));
}

TEST_F(BankFixture, SaveLoadRoundTripIsBitExact) {
  setControls(0.0);
  // The smallest subnormal, and below it 1/3 and the double just under 1, would change if a value
  // went through text, float or rescaling.
  params[1]->SetNormalized(std::numeric_limits<double>::denorm_min());
  params[2]->SetNormalized(1);
  params[3]->SetNormalized(1.0 / 3);
  params[4]->SetNormalized(std::nextafter(1.0, 0.0));
  // Leaving program 0 moves these values into its slot; until then Save would not contain them.
  bank->Select(3);
  memWriter w;
  ASSERT_FALSE(bank->Save(w));
  EXPECT_EQ(w.calls, 1);
  EXPECT_EQ(w.data, bank->Encode());

  std::vector<Parameter*> controls;
  for (auto& p : params) controls.push_back(p.get());
  // Filled with 0.5 throughout, so matching bytes afterwards can only have come from the load.
  auto other = Bank::New(controls, kPrograms, [](int32_t, int32_t) { return 0.5; });
  memReader r(w.data);
  r.perRead = 7;  // a reader that gives the bytes in pieces
  ASSERT_FALSE(other->Load(r));
  EXPECT_EQ(other->Encode(), w.data);
}

TEST_F(BankFixture, LoadIsAllOrNothing) {
  std::vector<uint8_t> good = bank->Encode();
  std::vector<uint8_t> before = good;
  // Flips the lowest bit of value 3, so a rejected load that had still copied the table would show
  // up against before.
  good[4 + 8 * 3] ^= 1;  // a different but valid table
  auto withValue = [&](double v) {
    std::vector<uint8_t> c = good;
    uint64_t bits = std::bit_cast<uint64_t>(v);
    // Value 19 is the last of the 20, so a loader that stored values while checking them would
    // already have changed the earlier ones.
    for (int i = 0; i < 8; ++i) c[4 + 8 * 19 + i] = static_cast<uint8_t>(bits >> (8 * i));
    return c;
  };
  std::vector<uint8_t> shortChunk(good.begin(), good.end() - 1);
  std::vector<uint8_t> longChunk = good;
  longChunk.push_back(0);
  std::vector<uint8_t> badMagic = good;
  badMagic[3] = '2';
  struct {
    const char* what;
    std::vector<uint8_t> data;
  } cases[] = {
      {"163 bytes", shortChunk},
      {"165 bytes", longChunk},
      {"much longer", std::vector<uint8_t>(1000, 0)},
      {"4 bytes", std::vector<uint8_t>{'P', 'B', '0', '1'}},
      {"wrong magic", badMagic},
      {"above one", withValue(1.0000001)},
      {"NaN", withValue(std::numeric_limits<double>::quiet_NaN())},
      {"below zero", withValue(-1e-300)},
      {"infinity", withValue(std::numeric_limits<double>::infinity())},
  };
  setControls(0.5);
  for (auto& c : cases) {
    memReader r(c.data);
    errors::Error err = bank->Load(r);
    EXPECT_EQ(err, programbank::errInvalidState) << c.what;
    EXPECT_EQ(err.Message(), "invalid program bank state") << c.what;
    EXPECT_EQ(bank->Encode(), before) << c.what;
  }
  // No bytes at all counts as no saved state: Load succeeds and keeps the table, unlike a chunk
  // cut short.
  memReader empty({});
  EXPECT_FALSE(bank->Load(empty));
  EXPECT_EQ(bank->Encode(), before);
  EXPECT_EQ(controlValues(), valuesFrom(0.5));

  memReader ok(good);
  EXPECT_FALSE(bank->Load(ok));
  EXPECT_EQ(bank->Encode(), good);
  // Negative zero compares equal to zero and so passes the range check, although its sign bit is
  // set.
  for (double edge : {0.0, -0.0, 1.0}) {  // the ends of the range are values like any other
    memReader r(withValue(edge));
    EXPECT_FALSE(bank->Load(r)) << edge;
  }
}

TEST_F(BankFixture, LoadTakesEffectAtTheNextSwitch) {
  std::vector<Parameter*> controls;
  for (auto& p : params) controls.push_back(p.get());
  // Half of what initial gives, so the two tables cannot be confused: program 1, control 0 is
  // 11/128 here and 11/64 in the fixture's bank.
  auto source = Bank::New(controls, kPrograms, [](int32_t p, int32_t c) { return (p * 10 + c + 1) / 128.0; });
  memWriter w;
  ASSERT_FALSE(source->Save(w));

  setControls(0.5);
  memReader r(w.data);
  ASSERT_FALSE(bank->Load(r));
  EXPECT_EQ(controlValues(), valuesFrom(0.5));  // the parameters are not touched
  bank->Select(1);
  // The program being left is written into the new table, and the entered one
  // comes from it.
  EXPECT_EQ(slot(0), valuesFrom(0.5));
  std::vector<double> want;
  for (int32_t c = 0; c < kControls; ++c) want.push_back((10 + c + 1) / 128.0);
  EXPECT_EQ(controlValues(), want);
}

TEST_F(BankFixture, StreamErrors) {
  errors::Error broken = errors::New("disk on fire");
  memWriter failing;
  failing.fail = broken;
  EXPECT_EQ(bank->Save(failing), broken);

  memWriter partial;
  // Takes 100 of the 164 bytes and reports no error, so Save has to find the shortfall itself.
  partial.accept = 100;
  errors::Error err = bank->Save(partial);
  EXPECT_EQ(err, errors::ErrShortWrite);
  EXPECT_EQ(err.Message(), "short write");
  EXPECT_EQ(partial.calls, 1);  // one write, never a second attempt

  std::vector<uint8_t> before = bank->Encode();
  // Holds enough bytes to fill a chunk, but the stream's own error comes first and is returned
  // unchanged, not as errInvalidState.
  memReader bad(std::vector<uint8_t>(before.size(), 0));
  bad.fail = broken;
  EXPECT_EQ(bank->Load(bad), broken);
  EXPECT_EQ(bank->Encode(), before);
}

TEST(Bank, DegenerateShapes) {
  // With no slots to fill, the initial-value function is not needed and may be null; the chunk is
  // just the magic.
  auto none = Bank::New({}, 0, nullptr);
  EXPECT_EQ(none->Encode(), (std::vector<uint8_t>{'P', 'B', '0', '1'}));
  none->Select(0);  // no programs: ignored
  memReader r({'P', 'B', '0', '1'});
  EXPECT_FALSE(none->Load(r));

  // A negative program count behaves as zero, leaving the 4 magic bytes instead of a negative
  // size.
  auto negative = Bank::New({}, -3, nullptr);
  EXPECT_EQ(negative->ChunkSize(), 4u);
}
