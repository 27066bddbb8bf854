// The DSP library through its one export, as an LV2 host drives it: the port change
// rule (seen values, the program first, the echo rule after a program), state save
// and restore with the host's urid:map and log, refused input, and a run that
// allocates nothing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/alloc_counter.hpp"
#include "support/float_mode_checks.hpp"

namespace {

enum port : uint32_t { inL, inR, outL, outR, semitones, granularity, stages, mix, program, factoryGrain, kPorts };

constexpr double kRate = 48000;
constexpr const char* kStateKey = "urn:hollowmere:quiverline#state";
constexpr const char* kSeenKey = "urn:hollowmere:quiverline#seen-ports";
constexpr uint32_t kBlock = 256;

int logVprintf(LV2_Log_Handle h, LV2_URID, const char* fmt, va_list args);

int logPrintf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int n = logVprintf(h, type, fmt, args);
  va_end(args);
  return n;
}

// The host side: urid:map, a log that keeps what it is told, and a property store.
struct host {
  std::map<std::string, LV2_URID> uris;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                     auto& u = static_cast<host*>(h)->uris;
                     auto [it, added] = u.emplace(uri, static_cast<LV2_URID>(u.size() + 1));
                     return it->second;
                   }};
  std::vector<std::string> logged;
  LV2_Log_Log log{this, logPrintf, logVprintf};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  LV2_Feature logFeature{LV2_LOG__log, &log};
  const LV2_Feature* features[3] = {&mapFeature, &logFeature, nullptr};

  struct property {
    std::vector<uint8_t> value;
    uint32_t type = 0;
  };
  std::map<uint32_t, property> stored;

  LV2_URID id(const char* uri) { return map.map(this, uri); }
  property& at(const char* uri) { return stored[id(uri)]; }
};

int logVprintf(LV2_Log_Handle h, LV2_URID, const char* fmt, va_list args) {
  char buf[512];
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  static_cast<host*>(h)->logged.emplace_back(buf);
  return n;
}

LV2_State_Status store(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t) {
  auto* self = static_cast<host*>(h);
  const auto* bytes = static_cast<const uint8_t*>(value);
  self->stored[key] = {std::vector<uint8_t>(bytes, bytes + size), type};
  return LV2_STATE_SUCCESS;
}

const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
  auto* self = static_cast<host*>(h);
  auto it = self->stored.find(key);
  if (it == self->stored.end()) return nullptr;
  *size = it->second.value.size();
  *type = it->second.type;
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  return it->second.value.data();
}

const LV2_Descriptor* descriptor() {
  static const LV2_Descriptor* d = [] {
    void* lib = dlopen(QUIVERLINE_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return static_cast<const LV2_Descriptor*>(nullptr);
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(lib, "lv2_descriptor"));
    return entry ? entry(0) : nullptr;
  }();
  return d;
}

// One instance with its port values and buffers; every run feeds the same input.
class plugin {
 public:
  explicit plugin(host* h) : h_(h) {
    const LV2_Descriptor* d = descriptor();
    handle_ = d->instantiate(d, kRate, QUIVERLINE_LV2_BUNDLE, h ? h->features : nullptr);
    if (!handle_) return;
    controls_ = {2, 1, 5, 50, 0};
    for (uint32_t p = semitones; p <= program; ++p) d->connect_port(handle_, p, &controls_[p - semitones]);
    d->connect_port(handle_, factoryGrain, &factoryGrain_);
    for (int c = 0; c < 2; ++c) {
      in_[c].resize(kBlock);
      out_[c].resize(kBlock);
      d->connect_port(handle_, inL + c, in_[c].data());
      d->connect_port(handle_, outL + c, out_[c].data());
    }
    d->activate(handle_);
  }
  ~plugin() {
    if (!handle_) return;
    descriptor()->deactivate(handle_);
    descriptor()->cleanup(handle_);
  }
  plugin(const plugin&) = delete;
  plugin& operator=(const plugin&) = delete;

  LV2_Handle handle() const { return handle_; }
  void set(port p, float v) { controls_[p - semitones] = v; }
  float factoryGrainPort() const { return factoryGrain_; }

  // n blocks of a signal that carries on from block to block; the output, interleaved.
  std::vector<float> run(int blocks) {
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b) {
      runBlock();
      for (uint32_t i = 0; i < kBlock; ++i) {
        out.push_back(out_[0][i]);
        out.push_back(out_[1][i]);
      }
    }
    return out;
  }
  // One block, allocating nothing on the test's side.
  void runBlock() {
    for (uint32_t i = 0; i < kBlock; ++i, ++t_) {
      in_[0][i] = static_cast<float>(0.3 * std::sin(0.013 * static_cast<double>(t_)));
      in_[1][i] = static_cast<float>(0.3 * std::sin(0.021 * static_cast<double>(t_)));
    }
    descriptor()->run(handle_, kBlock);
  }

  // One block of the given input, the caller's samples as they are.
  std::vector<float> runInput(const float* left, const float* right) {
    std::copy_n(left, kBlock, in_[0].begin());
    std::copy_n(right, kBlock, in_[1].begin());
    descriptor()->run(handle_, kBlock);
    std::vector<float> out;
    for (uint32_t i = 0; i < kBlock; ++i) {
      out.push_back(out_[0][i]);
      out.push_back(out_[1][i]);
    }
    return out;
  }

  const LV2_State_Interface* state() const {
    return static_cast<const LV2_State_Interface*>(descriptor()->extension_data(LV2_STATE__interface));
  }
  LV2_State_Status save() { return state()->save(handle_, store, h_, 0, nullptr); }
  LV2_State_Status restore() { return state()->restore(handle_, retrieve, h_, 0, nullptr); }

 private:
  host* h_;
  LV2_Handle handle_ = nullptr;
  std::vector<float> controls_;
  float factoryGrain_ = -1;
  std::vector<float> in_[2], out_[2];
  uint64_t t_ = 0;
};

TEST(Lv2Instance, ExportsOnePluginThatLoadsWithoutFeatures) {
  const LV2_Descriptor* d = descriptor();
  ASSERT_NE(d, nullptr) << dlerror();
  EXPECT_STREQ(d->URI, "urn:hollowmere:quiverline");
  plugin bare(nullptr);
  ASSERT_NE(bare.handle(), nullptr);
  EXPECT_EQ(bare.run(2).size(), 2u * 2 * kBlock);
  // Without urid:map there is nowhere to put a state.
  EXPECT_EQ(bare.save(), LV2_STATE_ERR_NO_FEATURE);
}

TEST(Lv2Instance, PortsAtTheirValuesChangeNothing) {
  // Setting a port to the value it already has is no edit: the startup sound stays.
  // Moving a port away and back is an edit, which ends it.
  plugin fresh(nullptr), same(nullptr), edited(nullptr);
  same.set(semitones, 2);
  edited.set(semitones, 3);
  fresh.run(1);
  same.run(1);
  edited.run(1);
  edited.set(semitones, 2);
  const auto a = fresh.run(8);
  EXPECT_EQ(a, same.run(8));
  EXPECT_NE(a, edited.run(8));
}

TEST(Lv2Instance, APresetWithItsProgramsValuesPlaysTheProgram) {
  // Both start from an edited granularity. Hard Flange's preset then sets the program
  // port and the program's own values, granularity's 1 ms among them: the program
  // applies first, and the values equal to what it set are echoes, not edits, so the
  // factory grain length survives as when only the program port moves.
  plugin programOnly(nullptr), preset(nullptr);
  for (plugin* p : {&programOnly, &preset}) {
    p->set(granularity, 40);
    p->run(1);
  }
  programOnly.set(program, 2);
  preset.set(program, 2);
  preset.set(granularity, 1);
  preset.set(stages, 4);
  preset.set(mix, 100);
  EXPECT_EQ(programOnly.run(16), preset.run(16));
  EXPECT_FLOAT_EQ(preset.factoryGrainPort(), 0.04f);
  // A real edit of granularity afterwards ends the factory grain length.
  preset.set(granularity, 40);
  preset.run(1);
  EXPECT_EQ(preset.factoryGrainPort(), 0.0f);
}

TEST(Lv2Instance, StateRestoresWhatWasSavedAndTheRestoredValuesAreSeen) {
  // Soft Flange's preset, then Semitones 7: the ports a host saves beside the state.
  auto settle = [](plugin& p) {
    p.set(program, 1);
    p.set(stages, 2);
    p.set(mix, 100);
    p.set(semitones, 7);
  };
  host h;
  std::vector<uint8_t> saved;
  {
    plugin a(&h);
    settle(a);
    a.run(4);
    ASSERT_EQ(a.save(), LV2_STATE_SUCCESS);
    ASSERT_EQ(h.stored.size(), 2u);
    saved = h.at(kStateKey).value;
    EXPECT_EQ(h.at(kStateKey).type, h.id(LV2_ATOM__Chunk));
    ASSERT_GT(saved.size(), 6u);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "MARLIN");
  }
  // A host restores the state and its ports: the restored values are what the
  // instance has seen, so the ports make no edit, and it plays what a fresh instance
  // given the same ports plays.
  plugin b(&h), c(&h);
  ASSERT_EQ(b.restore(), LV2_STATE_SUCCESS);
  settle(b);
  settle(c);
  EXPECT_EQ(b.run(16), c.run(16));
  ASSERT_EQ(b.save(), LV2_STATE_SUCCESS);
  EXPECT_EQ(h.at(kStateKey).value, saved);
  EXPECT_TRUE(h.logged.empty());
}

// The body of an atom:Vector holding values of the given child type and size.
std::vector<uint8_t> vectorBody(uint32_t childSize, uint32_t childType, const std::vector<float>& values) {
  const LV2_Atom_Vector_Body head{childSize, childType};
  std::vector<uint8_t> body(sizeof head + values.size() * sizeof(float));
  std::memcpy(body.data(), &head, sizeof head);
  if (!values.empty()) std::memcpy(body.data() + sizeof head, values.data(), values.size() * sizeof(float));
  return body;
}

TEST(Lv2Instance, AProgramChosenOnItsPortAloneReloadsAsSaved) {
  // Soft Flange through the program port only: it sets Stages 2 inside, while the
  // host's stages port keeps its 5. A host saves that 5 beside the state and sets it
  // again on reload; it is no edit, so the reload plays Stages 2, as before the save.
  host h;
  std::vector<uint8_t> saved;
  {
    plugin a(&h);
    a.set(program, 1);
    a.run(4);
    ASSERT_EQ(a.save(), LV2_STATE_SUCCESS);
    saved = h.at(kStateKey).value;
    const uint32_t f = h.id(LV2_ATOM__Float);
    EXPECT_EQ(h.at(kSeenKey).type, h.id(LV2_ATOM__Vector));
    EXPECT_EQ(h.at(kSeenKey).value, vectorBody(sizeof(float), f, {2, 1, 5, 50, 1}));
  }
  // The same port values on a restored instance and on one that chose the program
  // the same way: the same sound, and the same state saved again.
  plugin b(&h), chosen(&h);
  ASSERT_EQ(b.restore(), LV2_STATE_SUCCESS);
  b.set(program, 1);
  chosen.set(program, 1);
  EXPECT_EQ(b.run(16), chosen.run(16));
  ASSERT_EQ(b.save(), LV2_STATE_SUCCESS);
  EXPECT_EQ(h.at(kStateKey).value, saved);
  EXPECT_TRUE(h.logged.empty());
}

TEST(Lv2Instance, WithoutUsableSeenValuesTheRestoredValuesAreSeen) {
  // The state Soft Flange chosen on its port saves, then restored beside a seen
  // property that is missing (an older state, a host that keeps only the main
  // property) or unusable. The state still loads; the restored values (Stages 2) are
  // what the instance has seen, so the host's stages port at 5 is an edit.
  host h;
  std::vector<uint8_t> saved;
  {
    plugin a(&h);
    a.set(program, 1);
    a.run(1);
    ASSERT_EQ(a.save(), LV2_STATE_SUCCESS);
    saved = h.at(kStateKey).value;
  }
  // What that edit leaves: Soft Flange with Stages 5.
  std::vector<uint8_t> edited;
  {
    host e;
    plugin x(&e);
    x.set(program, 1);
    x.run(1);
    x.set(stages, 4);
    x.run(1);
    x.set(stages, 5);
    x.run(1);
    ASSERT_EQ(x.save(), LV2_STATE_SUCCESS);
    edited = e.at(kStateKey).value;
    ASSERT_NE(edited, saved);
  }
  const uint32_t f = h.id(LV2_ATOM__Float), vec = h.id(LV2_ATOM__Vector);
  struct seenCase {
    const char* name;
    bool present;
    std::vector<uint8_t> value;
    uint32_t type;
  };
  const std::vector<seenCase> cases = {
      {"absent", false, {}, 0},
      {"a chunk", true, vectorBody(sizeof(float), f, {2, 1, 5, 50, 1}), h.id(LV2_ATOM__Chunk)},
      {"too few values", true, vectorBody(sizeof(float), f, {2, 1, 5, 50}), vec},
      {"too many values", true, vectorBody(sizeof(float), f, {2, 1, 5, 50, 1, 0}), vec},
      {"not a number", true, vectorBody(sizeof(float), f, {2, 1, NAN, 50, 1}), vec},
      {"ints", true, vectorBody(sizeof(float), h.id(LV2_ATOM__Int), {2, 1, 5, 50, 1}), vec},
      {"cut header", true, {4, 0, 0, 0}, vec},
      {"cut value", true, {4, 0, 0, 0, static_cast<uint8_t>(f), 0, 0, 0, 0, 0}, vec},
  };
  for (const seenCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.stored.clear();
    h.logged.clear();
    h.at(kStateKey) = {saved, h.id(LV2_ATOM__Chunk)};
    if (c.present) h.at(kSeenKey) = {c.value, c.type};
    plugin b(&h);
    ASSERT_EQ(b.restore(), LV2_STATE_SUCCESS);
    if (c.present) {
      ASSERT_EQ(h.logged.size(), 1u);
      EXPECT_NE(h.logged[0].find("Quiverline: restore state: the seen port values are ignored"), std::string::npos)
          << h.logged[0];
    } else {
      EXPECT_TRUE(h.logged.empty());
    }
    b.set(program, 1);
    b.run(1);
    ASSERT_EQ(b.save(), LV2_STATE_SUCCESS);
    EXPECT_EQ(h.at(kStateKey).value, edited);
  }
}

TEST(Lv2Instance, RefusedStateChangesNothingAndSaysWhy) {
  host h;
  plugin a(&h);
  a.set(semitones, 5);
  a.run(1);
  ASSERT_EQ(a.save(), LV2_STATE_SUCCESS);
  const auto before = h.at(kStateKey).value;
  const auto seenBefore = h.at(kSeenKey).value;
  struct cases {
    std::vector<uint8_t> bytes;
    uint32_t type;
  };
  const uint32_t chunk = h.map.map(&h, LV2_ATOM__Chunk);
  std::vector<uint8_t> truncated(before.begin(), before.end() - 3);
  for (const auto& bad : std::vector<cases>{{{'n', 'o', 'p', 'e'}, chunk},
                                            {truncated, chunk},
                                            {before, h.map.map(&h, LV2_ATOM__String)}}) {
    h.logged.clear();
    h.at(kStateKey) = {bad.bytes, bad.type};
    h.stored.erase(h.id(kSeenKey));
    EXPECT_NE(a.restore(), LV2_STATE_SUCCESS);
    ASSERT_EQ(h.logged.size(), 1u);
    EXPECT_NE(h.logged[0].find("Quiverline"), std::string::npos) << h.logged[0];
    // A good seen property beside a refused state is not taken either.
    h.at(kSeenKey) = {vectorBody(sizeof(float), h.id(LV2_ATOM__Float), {-3, 9, 9, 9, 3}), h.id(LV2_ATOM__Vector)};
    EXPECT_NE(a.restore(), LV2_STATE_SUCCESS);
    ASSERT_EQ(a.save(), LV2_STATE_SUCCESS);
    EXPECT_EQ(h.at(kStateKey).value, before);
    EXPECT_EQ(h.at(kSeenKey).value, seenBefore);
  }
}

TEST(Lv2Instance, BadPortsAndMissingBuffersAreHarmless) {
  plugin p(nullptr);
  const LV2_Descriptor* d = descriptor();
  float spare = 0;
  d->connect_port(p.handle(), kPorts, &spare);
  d->connect_port(p.handle(), 0xFFFFFFFF, &spare);
  // No input: the outputs are silent.
  std::vector<float> out(kBlock, 1.0f);
  d->connect_port(p.handle(), inL, nullptr);
  d->connect_port(p.handle(), outL, out.data());
  d->run(p.handle(), kBlock);
  for (float v : out) ASSERT_EQ(v, 0.0f);
  // No output buffer and no control buffers at all: nothing to write, no crash.
  d->connect_port(p.handle(), outL, nullptr);
  d->connect_port(p.handle(), semitones, nullptr);
  d->run(p.handle(), kBlock);
  d->run(p.handle(), 0);
  // A sample rate the processor cannot run at is refused.
  EXPECT_EQ(d->instantiate(d, 0, QUIVERLINE_LV2_BUNDLE, nullptr), nullptr);
  EXPECT_EQ(d->instantiate(d, NAN, QUIVERLINE_LV2_BUNDLE, nullptr), nullptr);
}

TEST(Lv2Instance, NonFiniteControlValuesAreIgnored) {
  plugin a(nullptr), b(nullptr);
  a.set(semitones, NAN);
  a.set(granularity, INFINITY);
  EXPECT_EQ(a.run(8), b.run(8));
}

TEST(Lv2Instance, RunAllocatesNothing) {
  plugin p(nullptr);
  p.run(1);
  {
    // The counter must see the library's allocations for the check below to mean anything.
    marlin::testsupport::AllocationScope scope;
    plugin other(nullptr);
    ASSERT_GT(scope.Count(), 0);
  }
  marlin::testsupport::AllocationScope scope;
  p.set(program, 3);
  p.set(semitones, -5);
  p.set(granularity, 300);
  for (int i = 0; i < 4; ++i) p.runBlock();
  EXPECT_EQ(scope.Count(), 0);
}

}  // namespace

// A host thread in flush-to-zero or a directed rounding mode gets the samples of the
// plain mode (a decaying tone runs through the subnormal range, where those modes
// would change the engine's arithmetic), and its mode back after every run.
TEST(Lv2Instance, EveryHostFloatModeRendersThePlainModesSamples) {
  namespace ts = marlin::testsupport;
  constexpr int64_t kFrames = 48000;
  const std::vector<float> tone[2] = {ts::DecayingTone(kFrames, 0), ts::DecayingTone(kFrames, 1)};
  const struct {
    const char* name;
    std::vector<std::pair<port, float>> ports;
  } settings[] = {
      {"defaults", {}},
      {"-7 semitones, 16 stages", {{semitones, -7}, {stages, 16}}},
      {"Hard Flange", {{program, 2}}},
  };
  auto render = [&](const std::vector<std::pair<port, float>>& ports, ts::ControlWord mode) {
    plugin p(nullptr);
    for (const auto& [which, v] : ports) p.set(which, v);
    std::vector<float> out;
    for (int64_t start = 0; start + kBlock <= kFrames; start += kBlock) {
      const ts::ThreadFloatMode host(mode);
      const auto block = p.runInput(tone[0].data() + start, tone[1].data() + start);
      out.insert(out.end(), block.begin(), block.end());
      {
        SCOPED_TRACE(testing::Message() << "after the run at " << start);
        ts::ExpectHostModeBack(mode);
      }
    }
    return out;
  };
  for (const auto& s : settings) {
    SCOPED_TRACE(s.name);
    ts::ExpectEveryModeRendersThePlainSamples([&](ts::ControlWord mode) { return render(s.ports, mode); });
  }
}
