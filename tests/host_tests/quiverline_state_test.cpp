// Quiverline's state as a host saves and restores it: the exact bytes of a new
// instance, round trips, refusal of damaged states without any change, and the
// awkward host streams a state has to survive.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host_tests/quiverline_instance.hpp"
#include "support/alloc_counter.hpp"

namespace marlin::testhost {
namespace {

// Byte offsets in a saved Quiverline state: 5 parameters, then the custom block.
constexpr size_t kVersionAt = 6;
constexpr size_t kCountAt = 10;
constexpr size_t kMarkerAt = 74;
constexpr size_t kLengthAt = 78;
constexpr size_t kStartupAt = 86;
constexpr size_t kGrainAt = 87;
constexpr size_t kBankAt = 95;
constexpr size_t kStateSize = 259;

void putU32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putU64(std::vector<uint8_t>& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putF64(std::vector<uint8_t>& b, double v) { putU64(b, std::bit_cast<uint64_t>(v)); }

void setU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void setU64(std::vector<uint8_t>& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void setF64(std::vector<uint8_t>& b, size_t at, double v) { setU64(b, at, std::bit_cast<uint64_t>(v)); }

// The state of a new instance, built from the documented layout and defaults.
std::vector<uint8_t> newInstanceState() {
  const double semitones2 = 14.0 / 24.0;  // plain 2 in -12..12
  const double stageDefaults[] = {5, 2, 4, 4};
  const double grainDefaults[] = {0.2, 0.02, 0.04, 0.62};
  std::vector<uint8_t> b = {'M', 'A', 'R', 'L', 'I', 'N'};
  putU32(b, 2);
  putU32(b, 5);
  const struct {
    uint32_t id;
    double value;
  } params[] = {{0, semitones2}, {1, 0}, {2, 3.0 / 14.0}, {3, 0.5}, {4, 0}};
  for (const auto& p : params) {
    putU32(b, p.id);
    putF64(b, p.value);
  }
  putU32(b, 1);
  putU64(b, 173);
  b.push_back(7);
  putF64(b, 0.2);
  for (char c : std::string("PB01")) b.push_back(static_cast<uint8_t>(c));
  for (int p = 0; p < 4; ++p) {
    putF64(b, semitones2);
    putF64(b, 0);
    putF64(b, (stageDefaults[p] - 2) / 14.0);
    putF64(b, 1);
    putF64(b, grainDefaults[p]);
  }
  return b;
}

using QuiverlineState = QuiverlineHost;

TEST_F(QuiverlineState, NewInstanceSavesTheDocumentedBytes) {
  std::vector<uint8_t> state = GetState();
  ASSERT_EQ(state.size(), kStateSize);
  EXPECT_EQ(state, newInstanceState());
  // The processor's header as the format documents it: startup 7, then 0.2.
  const uint8_t header[] = {0x07, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xC9, 0x3F};
  EXPECT_EQ(std::memcmp(state.data() + kStartupAt, header, sizeof header), 0);
  EXPECT_EQ(std::memcmp(state.data() + kBankAt, "PB01", 4), 0);

  // The edit controller's getState carries the same stream.
  auto s = MakeHost<HostStream>();
  Vst3IEditController* ec = inst.controller.get();
  ASSERT_EQ(ec->vtbl->getState(ec, s->Stream()), kVst3ResultOk);
  EXPECT_EQ(s->Bytes(), state);
  EXPECT_EQ(s->Count("write"), 1) << "the whole state goes to the host in one write";
}

TEST_F(QuiverlineState, RoundTripReproducesTheBytesInAnotherInstance) {
  // Move everything a state carries away from its default: program, controls, the
  // startup bits and a bank slot.
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);  // WishyWoshy
  ASSERT_EQ(SetParam(0, 0.9), kVst3ResultOk);
  ASSERT_EQ(SetParam(4, 2.0 / 3), kVst3ResultOk);  // Hard Flange; WishyWoshy keeps the edit
  ASSERT_EQ(SetParam(2, 0.52), kVst3ResultOk);
  std::vector<uint8_t> saved = GetState();
  ASSERT_EQ(saved.size(), kStateSize);
  EXPECT_EQ(saved[kStartupAt], 0);

  Instance other = NewInstance();
  ASSERT_TRUE(other);
  ASSERT_EQ(SetState(other, saved), kVst3ResultOk);
  EXPECT_EQ(GetState(other), saved);
  Vst3IEditController* ec = other.controller.get();
  for (ParamID id = 0; id < 5; ++id) EXPECT_EQ(ec->vtbl->getParamNormalized(ec, id), Param(id)) << id;

  // The restored bank holds WishyWoshy's edit: switching there brings it back in
  // both instances alike.
  ASSERT_EQ(SetParam(4, 1.0), kVst3ResultOk);
  ASSERT_EQ(ec->vtbl->setParamNormalized(ec, 4, 1.0), kVst3ResultOk);
  EXPECT_EQ(ec->vtbl->getParamNormalized(ec, 0), Param(0));
  EXPECT_EQ(GetState(other), GetState());

  // The edit controller's state calls load the same stream.
  Instance third = NewInstance();
  auto s = MakeHost<HostStream>(saved);
  Vst3IEditController* ec3 = third.controller.get();
  ASSERT_EQ(ec3->vtbl->setComponentState(ec3, s->Stream()), kVst3ResultOk);
  EXPECT_EQ(GetState(third), saved);
  Instance fourth = NewInstance();
  auto s4 = MakeHost<HostStream>(saved);
  Vst3IEditController* ec4 = fourth.controller.get();
  ASSERT_EQ(ec4->vtbl->setState(ec4, s4->Stream()), kVst3ResultOk);
  EXPECT_EQ(GetState(fourth), saved);
}

// A state from an edited instance, damaged in one way each; the instance that
// refuses it holds other values, so any partial load would show in its bytes.
TEST_F(QuiverlineState, DamagedStatesAreRefusedAndChangeNothing) {
  Instance source = NewInstance();
  Vst3IEditController* sec = source.controller.get();
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 4, 2.0 / 3), kVst3ResultOk);
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 0, 0.1), kVst3ResultOk);
  const std::vector<uint8_t> good = GetState(source);
  ASSERT_EQ(good.size(), kStateSize);

  ASSERT_EQ(SetParam(0, 0.8), kVst3ResultOk);
  const std::vector<uint8_t> before = GetState();
  ASSERT_NE(before, good);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto variant = [&](const char* name, auto&& edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    cases.push_back({name, std::move(b)});
  };
  variant("bad magic", [](auto& b) { b[5] = 'X'; });
  variant("version 0", [](auto& b) { setU32(b, kVersionAt, 0); });
  variant("version 3", [](auto& b) { setU32(b, kVersionAt, 3); });
  variant("negative count", [](auto& b) { setU32(b, kCountAt, 0xFFFFFFFFu); });
  variant("custom length over 64 MiB", [](auto& b) { setU64(b, kLengthAt, 67108865); });
  variant("startup byte 8", [](auto& b) { b[kStartupAt] = 8; });
  variant("startup byte 255", [](auto& b) { b[kStartupAt] = 255; });
  variant("factory grain length 1.5", [](auto& b) { setF64(b, kGrainAt, 1.5); });
  variant("factory grain length below 0", [](auto& b) { setF64(b, kGrainAt, -0.25); });
  variant("factory grain length NaN", [](auto& b) { setF64(b, kGrainAt, std::nan("")); });
  variant("bank magic", [](auto& b) { b[kBankAt + 3] = '2'; });
  variant("bank value above 1", [](auto& b) { setF64(b, kBankAt + 4 + 8 * 7, 1.0000001); });
  variant("bank value below 0", [](auto& b) { setF64(b, kBankAt + 4 + 8 * 19, -0.5); });
  variant("bank value NaN", [](auto& b) { setF64(b, kBankAt + 4, std::nan("")); });
  variant("bank chunk one byte short", [](auto& b) {
    setU64(b, kLengthAt, 172);
    b.pop_back();
  });
  variant("bank chunk one byte long", [](auto& b) {
    setU64(b, kLengthAt, 174);
    b.push_back(0);
  });
  for (size_t n = 0; n < good.size(); ++n) {
    cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<ptrdiff_t>(n))});
  }

  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " (" << c.bytes.size() << " bytes)");
    EXPECT_EQ(SetState(c.bytes), kVst3ResultFalse);
    ASSERT_EQ(GetState(), before);
  }

  // The same instance still takes the undamaged state, and ignores what follows it.
  std::vector<uint8_t> trailing = good;
  trailing.insert(trailing.end(), {1, 2, 3});
  EXPECT_EQ(SetState(trailing), kVst3ResultOk);
  EXPECT_EQ(GetState(), good);

  // A custom block that ends after the processor's header has no bank data: the
  // parameters and the header load, the bank stays as it was.
  Instance fresh = NewInstance();
  const std::vector<uint8_t> freshState = GetState(fresh);
  std::vector<uint8_t> noBank(good.begin(), good.begin() + kBankAt);
  setU64(noBank, kLengthAt, 9);
  ASSERT_EQ(SetState(fresh, noBank), kVst3ResultOk);
  std::vector<uint8_t> expected(good.begin(), good.begin() + kBankAt);
  expected.insert(expected.end(), freshState.begin() + kBankAt, freshState.end());
  EXPECT_EQ(GetState(fresh), expected);
}

TEST_F(QuiverlineState, ReadsFromTheStreamPositionToItsEnd) {
  Instance source = NewInstance();
  Vst3IEditController* sec = source.controller.get();
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 4, 1.0 / 3), kVst3ResultOk);
  const std::vector<uint8_t> saved = GetState(source);

  // The host's stream holds something else before the state.
  std::vector<uint8_t> content(10 + saved.size(), 0xEE);
  std::copy(saved.begin(), saved.end(), content.begin() + 10);
  auto s = MakeHost<HostStream>(content, 10);
  Vst3IComponent* c = inst.component.get();
  ASSERT_EQ(c->vtbl->setState(c, s->Stream()), kVst3ResultOk);
  EXPECT_EQ(GetState(), saved);
  EXPECT_EQ(s->Position(), static_cast<int64_t>(content.size()));
}

// A state padded with 400 entries for parameters Quiverline does not have: over
// 4096 bytes, so a stream without seek needs more than one read to deliver it, and
// the real entries come last.
std::vector<uint8_t> paddedState(const std::vector<uint8_t>& saved) {
  std::vector<uint8_t> padding;
  for (uint32_t k = 0; k < 400; ++k) {
    putU32(padding, 1000 + k);
    putF64(padding, 0.5);
  }
  std::vector<uint8_t> b(saved.begin(), saved.begin() + 14);
  setU32(b, kCountAt, 405);
  // Grown in one piece: GCC 12 warns falsely (-Wstringop-overflow, -Warray-bounds)
  // on appends to the reserved vector inlined at -O2 for aarch64.
  b.resize(saved.size() + padding.size());
  const auto rest = std::copy(padding.begin(), padding.end(), b.begin() + 14);
  std::copy(saved.begin() + 14, saved.end(), rest);
  return b;
}

TEST_F(QuiverlineState, StreamsThatCannotSeekAreReadCompletely) {
  Instance source = NewInstance();
  Vst3IEditController* sec = source.controller.get();
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 4, 1.0), kVst3ResultOk);
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 0, 0.3), kVst3ResultOk);
  const std::vector<uint8_t> saved = GetState(source);
  const std::vector<uint8_t> padded = paddedState(saved);
  ASSERT_GT(padded.size(), 4096u);

  const struct {
    const char* name;
    void (*faults)(StreamFaults&);
  } streams[] = {
      {"seek and tell not implemented", [](StreamFaults& f) { f.notSeekable = true; }},
      {"seek fails", [](StreamFaults& f) { f.seekFails = kVst3ResultFalse; }},
      {"tell fails", [](StreamFaults& f) { f.tellFails = kVst3InternalError; }},
  };
  for (const auto& st : streams) {
    SCOPED_TRACE(st.name);
    Instance target = NewInstance();
    auto s = MakeHost<HostStream>(padded);
    st.faults(s->faults);
    Vst3IComponent* c = target.component.get();
    ASSERT_EQ(c->vtbl->setState(c, s->Stream()), kVst3ResultOk);
    EXPECT_EQ(GetState(target), saved);
    EXPECT_EQ(s->Position(), static_cast<int64_t>(padded.size()));
    EXPECT_EQ(s->Count("read"), 3) << "4096 bytes, the shorter rest, then a read that gives nothing";
  }
}

// The same state in version 2 and in version 1 (no custom length: the payload runs to
// the end), through every kind of stream a host hands out: seekable or not, reading
// whole or in pieces of any size, ending with 0 bytes or with an error.
TEST_F(QuiverlineState, EveryStreamVariantReadsTheSameState) {
  Instance source = NewInstance();
  Vst3IEditController* sec = source.controller.get();
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 4, 1.0), kVst3ResultOk);
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 0, 0.3), kVst3ResultOk);
  ASSERT_EQ(sec->vtbl->setParamNormalized(sec, 4, 1.0 / 3), kVst3ResultOk);
  const std::vector<uint8_t> saved = GetState(source);
  ASSERT_EQ(saved.size(), kStateSize);
  std::vector<uint8_t> version1(saved.begin(), saved.begin() + kLengthAt);
  version1.insert(version1.end(), saved.begin() + kStartupAt, saved.end());
  setU32(version1, kVersionAt, 1);
  const std::vector<uint8_t> padded = paddedState(saved);
  const std::vector<uint8_t>* const inputs[] = {&saved, &version1, &padded};

  const struct {
    const char* name;
    bool notSeekable;
    bool seekFails;
    bool tellFails;
  } positions[] = {
      {"seekable", false, false, false},
      {"no seek or tell", true, false, false},
      {"seek fails", false, true, false},
      {"tell fails", false, false, true},
  };
  // 87 bytes end a version-1 state's first read right after the processor's header.
  const int32_t pieces[] = {-1, 1, 9, 87, 100, 4095};
  for (const auto& pos : positions) {
    for (int32_t piece : pieces) {
      for (bool endFails : {false, true}) {
        for (const std::vector<uint8_t>* input : inputs) {
          SCOPED_TRACE(testing::Message() << pos.name << ", reads of at most " << piece << " bytes"
                                          << (endFails ? ", a read at the end fails" : "") << ", "
                                          << (input == &saved ? "version 2" : input == &version1 ? "version 1" : "padded"));
          Instance target = NewInstance();
          auto s = MakeHost<HostStream>(*input);
          s->faults.notSeekable = pos.notSeekable;
          if (pos.seekFails) s->faults.seekFails = kVst3ResultFalse;
          if (pos.tellFails) s->faults.tellFails = kVst3ResultFalse;
          s->faults.maxRead = piece;
          if (endFails) s->faults.endFails = kVst3ResultFalse;
          Vst3IComponent* c = target.component.get();
          ASSERT_EQ(c->vtbl->setState(c, s->Stream()), kVst3ResultOk);
          EXPECT_EQ(GetState(target), saved);
          EXPECT_EQ(s->Position(), static_cast<int64_t>(input->size()));
        }
      }
    }
  }
}

// The custom length field is the stream's own claim: a 259-byte state that claims a
// 64 MiB block is refused without the plug-in reserving anything near that size.
TEST_F(QuiverlineState, AClaimedCustomLengthCostsNoLargeAllocation) {
  ASSERT_EQ(SetParam(4, 2.0 / 3), kVst3ResultOk);
  const std::vector<uint8_t> before = GetState();
  std::vector<uint8_t> claims = newInstanceState();
  setU64(claims, kLengthAt, 67108864);
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable ? "seekable" : "not seekable");
    auto s = MakeHost<HostStream>(claims);
    s->faults.notSeekable = !seekable;
    Vst3IComponent* c = inst.component.get();
    int64_t largest = 0;
    {
      testsupport::AllocationScope scope;
      EXPECT_EQ(c->vtbl->setState(c, s->Stream()), kVst3ResultFalse);
      largest = scope.Largest();
    }
    EXPECT_LT(largest, 256 * 1024);
    EXPECT_EQ(GetState(), before);
  }
}

TEST_F(QuiverlineState, FailingHostStreamsFailTheCall) {
  ASSERT_EQ(SetParam(4, 1.0 / 3), kVst3ResultOk);
  const std::vector<uint8_t> before = GetState();
  Instance source = NewInstance();
  const std::vector<uint8_t> other = GetState(source);
  ASSERT_NE(other, before);

  Vst3IComponent* c = inst.component.get();
  Vst3IEditController* ec = inst.controller.get();
  const struct {
    const char* name;
    void (*faults)(StreamFaults&);
  } reads[] = {
      {"read fails", [](StreamFaults& f) { f.readFails = kVst3ResultFalse; }},
      {"read fails without seek",
       [](StreamFaults& f) {
         f.notSeekable = true;
         f.readFails = kVst3InternalError;
       }},
      {"read reports a negative count", [](StreamFaults& f) { f.readCountAs = -1; }},
      {"read reports more than asked, without seek",
       [](StreamFaults& f) {
         f.notSeekable = true;
         f.readCountAs = 5000;
       }},
      {"read reports more than asked", [](StreamFaults& f) { f.readCountAs = 300; }},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    auto s = MakeHost<HostStream>(other);
    r.faults(s->faults);
    EXPECT_EQ(c->vtbl->setState(c, s->Stream()), kVst3ResultFalse);
    EXPECT_EQ(ec->vtbl->setComponentState(ec, s->Stream()), kVst3ResultFalse);
    EXPECT_EQ(ec->vtbl->setState(ec, s->Stream()), kVst3ResultFalse);
    ASSERT_EQ(GetState(), before);
  }

  const struct {
    const char* name;
    void (*faults)(StreamFaults&);
  } writes[] = {
      {"write fails", [](StreamFaults& f) { f.writeFails = kVst3ResultFalse; }},
      {"short write", [](StreamFaults& f) { f.maxWrite = 100; }},
      {"nothing written", [](StreamFaults& f) { f.maxWrite = 0; }},
  };
  for (const auto& w : writes) {
    SCOPED_TRACE(w.name);
    auto s = MakeHost<HostStream>();
    w.faults(s->faults);
    EXPECT_EQ(c->vtbl->getState(c, s->Stream()), kVst3ResultFalse);
    EXPECT_EQ(ec->vtbl->getState(ec, s->Stream()), kVst3ResultFalse);
    EXPECT_EQ(s->Count("write"), 2) << "one write per call, no retry";
  }

  EXPECT_EQ(c->vtbl->getState(c, nullptr), kVst3ResultFalse);
  EXPECT_EQ(c->vtbl->setState(c, nullptr), kVst3ResultFalse);
  EXPECT_EQ(ec->vtbl->getState(ec, nullptr), kVst3ResultFalse);
  EXPECT_EQ(ec->vtbl->setState(ec, nullptr), kVst3ResultFalse);
  EXPECT_EQ(ec->vtbl->setComponentState(ec, nullptr), kVst3ResultFalse);
  EXPECT_EQ(GetState(), before);
}

}  // namespace
}  // namespace marlin::testhost
