// One state in three formats: Quiverline.clap, the VST3 bundle and the LV2 library,
// each reached through its own exports only, save the same bytes after the same
// edits, load each other's states to the same bytes and the same sound, and refuse
// the same damaged states without changing anything.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "tests/clap/instance.hpp"

namespace quiverline_clap_tests {
namespace {

namespace vh = marlin::testhost;

constexpr double kRate = 48000;
constexpr uint32_t kBlock = 128;
constexpr uint32_t kEditAt = 37;  // the sample of a block where its edit lands

// One edit in plain units, as the three formats' hosts all make it.
struct Edit {
  clap_id id;
  double plain;
};

// Moves everything a state holds away from its default: an edit inside a program
// that is left again (the bank keeps it), the startup bits, and every control.
const std::vector<Edit> kEdits = {
    {kProgram, 3}, {kSemitones, 9}, {kProgram, 2}, {kStages, 9}, {kMix, 30}, {kGranularity, 123},
};

void fill(std::span<float> left, std::span<float> right, uint32_t frames, uint32_t& phase) {
  for (uint32_t i = 0; i < frames; ++i, ++phase) {
    left[i] = static_cast<float>(0.3 * std::sin(0.013 * phase));
    right[i] = static_cast<float>(0.3 * std::sin(0.021 * phase + 0.5));
  }
}

// ---- CLAP ----

// A CLAP instance processing; its edits arrive as events inside blocks.
struct ClapSide {
  ClapInstance c;
  th::StereoBuffers buffers{kBlock};
  uint32_t phase = 0;

  bool Start() { return c.plugin->Start(kRate, kBlock); }
  // One block with the edit as an event at kEditAt, or none; the output, interleaved.
  std::vector<float> Block(const Edit* edit = nullptr) {
    fill(buffers.Input(0), buffers.Input(1), kBlock, phase);
    th::InputEvents in;
    if (edit) in.Add(th::ParamValue(kEditAt, edit->id, edit->plain));
    EXPECT_EQ(c.plugin->Process(*buffers.Block(kBlock, in.List())), CLAP_PROCESS_CONTINUE);
    std::vector<float> out;
    for (uint32_t i = 0; i < kBlock; ++i) {
      out.push_back(buffers.Output(0)[i]);
      out.push_back(buffers.Output(1)[i]);
    }
    return out;
  }
  // A flush from the main thread while inactive, as a host that is not playing.
  void Flush(const Edit& edit) {
    th::InputEvents in{th::ParamValue(0, edit.id, edit.plain)};
    th::OutputEvents out;
    c.plugin->Flush(in.List(), out.List());
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    th::InStream s(bytes);
    return c.plugin->Load(s);
  }
};

// ---- VST3 ----

struct Vst3Side {
  vh::Module module{QUIVERLINE_BUNDLE};
  vh::Factory factory{module};
  vh::Instance inst;
  vh::StereoBlock block{static_cast<int32_t>(kBlock)};
  vh::HostPtr<vh::HostParameterChanges> changes = vh::MakeHost<vh::HostParameterChanges>();
  uint32_t phase = 0;
  bool processing = false;

  Vst3Side() {
    auto cid = factory.FindClass("Quiverline");
    EXPECT_TRUE(cid);
    if (!cid) return;
    inst = vh::CreateInstance(factory, *cid);
    EXPECT_TRUE(inst);
    EXPECT_EQ(inst.component->vtbl->initialize(inst.component.get(), nullptr), kVst3ResultOk);
    block.SetParameterChanges(changes->Changes());
  }
  ~Vst3Side() {
    if (processing) {
      inst.processor->vtbl->setProcessing(inst.processor.get(), 0);
      inst.component->vtbl->setActive(inst.component.get(), 0);
    }
    if (inst) inst.component->vtbl->terminate(inst.component.get());
  }

  double Normalized(const Edit& e) const {
    Vst3IEditController* ec = inst.controller.get();
    return ec->vtbl->plainParamToNormalized(ec, e.id, e.plain);
  }
  bool Start() {
    Vst3ProcessSetup setup = vh::MakeProcessSetup(kRate, static_cast<int32_t>(kBlock));
    processing = inst.processor->vtbl->setupProcessing(inst.processor.get(), &setup) == kVst3ResultOk &&
                 inst.component->vtbl->setActive(inst.component.get(), 1) == kVst3ResultOk &&
                 inst.processor->vtbl->setProcessing(inst.processor.get(), 1) == kVst3ResultOk;
    return processing;
  }
  std::vector<float> Block(const Edit* edit = nullptr) {
    fill(block.Input(0), block.Input(1), kBlock, phase);
    changes->Clear();
    if (edit) changes->Add(edit->id, kEditAt, Normalized(*edit));
    EXPECT_EQ(inst.processor->vtbl->process(inst.processor.get(), block.Data(static_cast<int32_t>(kBlock))),
              kVst3ResultOk);
    std::vector<float> out;
    for (uint32_t i = 0; i < kBlock; ++i) {
      out.push_back(block.Output(0)[i]);
      out.push_back(block.Output(1)[i]);
    }
    return out;
  }
  // The controller's edit while not processing, as from a host's generic editor.
  void Set(const Edit& edit) {
    Vst3IEditController* ec = inst.controller.get();
    EXPECT_EQ(ec->vtbl->setParamNormalized(ec, edit.id, Normalized(edit)), kVst3ResultOk);
  }
  std::vector<uint8_t> Save() const {
    auto s = vh::MakeHost<vh::HostStream>();
    Vst3IComponent* c = inst.component.get();
    if (c->vtbl->getState(c, s->Stream()) != kVst3ResultOk) return {};
    return s->Bytes();
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    auto s = vh::MakeHost<vh::HostStream>(bytes);
    Vst3IComponent* c = inst.component.get();
    return c->vtbl->setState(c, s->Stream()) == kVst3ResultOk;
  }
};

// ---- LV2 ----

constexpr const char* kStateKey = "urn:hollowmere:quiverline#state";
enum Lv2Port : uint32_t { inL, inR, outL, outR, firstControl };  // then IDs 0 to 4 in order

const LV2_Descriptor* lv2Descriptor() {
  static const LV2_Descriptor* d = [] {
    void* lib = dlopen(QUIVERLINE_LV2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) return static_cast<const LV2_Descriptor*>(nullptr);
    auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(lib, "lv2_descriptor"));
    return entry ? entry(0) : nullptr;
  }();
  return d;
}

// An LV2 instance with its control ports at the values a host starts them at (the
// plug-in's defaults), urid:map and a property store for its state. A host keeps
// what it last saved under each key; a load hands back only the state itself.
struct Lv2Side {
  std::map<std::string, LV2_URID> uris;
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* uri) -> LV2_URID {
                     auto& u = static_cast<Lv2Side*>(h)->uris;
                     return u.emplace(uri, static_cast<LV2_URID>(u.size() + 1)).first->second;
                   }};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[2] = {&mapFeature, nullptr};
  std::map<LV2_URID, std::vector<uint8_t>> stored;
  std::array<float, 5> controls{2, 1, 5, 50, 0};
  std::array<float, 1> factoryGrain{};
  std::vector<float> in[2], out[2];
  LV2_Handle handle = nullptr;
  uint32_t phase = 0;

  Lv2Side() {
    const LV2_Descriptor* d = lv2Descriptor();
    EXPECT_TRUE(d);
    if (!d) return;
    handle = d->instantiate(d, kRate, QUIVERLINE_LV2_BUNDLE, features);
    EXPECT_TRUE(handle);
    if (!handle) return;
    for (uint32_t p = 0; p < controls.size(); ++p) d->connect_port(handle, firstControl + p, &controls[p]);
    d->connect_port(handle, firstControl + 5, factoryGrain.data());
    for (int c = 0; c < 2; ++c) {
      in[c].resize(kBlock);
      out[c].resize(kBlock);
      d->connect_port(handle, inL + static_cast<uint32_t>(c), in[c].data());
      d->connect_port(handle, outL + static_cast<uint32_t>(c), out[c].data());
    }
    d->activate(handle);
  }
  ~Lv2Side() {
    if (!handle) return;
    lv2Descriptor()->deactivate(handle);
    lv2Descriptor()->cleanup(handle);
  }

  // One run; an edit is the port's new value for the whole run.
  std::vector<float> Block(const Edit* edit = nullptr) {
    if (edit) controls[edit->id] = static_cast<float>(edit->plain);
    fill(in[0], in[1], kBlock, phase);
    lv2Descriptor()->run(handle, kBlock);
    std::vector<float> o;
    for (uint32_t i = 0; i < kBlock; ++i) {
      o.push_back(out[0][i]);
      o.push_back(out[1][i]);
    }
    return o;
  }

  const LV2_State_Interface* state() const {
    return static_cast<const LV2_State_Interface*>(lv2Descriptor()->extension_data(LV2_STATE__interface));
  }
  std::vector<uint8_t> Save() {
    stored.clear();
    auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t) {
      const auto* b = static_cast<const uint8_t*>(value);
      static_cast<Lv2Side*>(h)->stored[key] = std::vector<uint8_t>(b, b + size);
      return LV2_STATE_SUCCESS;
    };
    if (state()->save(handle, store, this, 0, features) != LV2_STATE_SUCCESS) return {};
    return stored[map.map(this, kStateKey)];
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    stored.clear();
    stored[map.map(this, kStateKey)] = bytes;
    auto retrieve = [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                       uint32_t* flags) -> const void* {
      auto* self = static_cast<Lv2Side*>(h);
      auto it = self->stored.find(key);
      if (it == self->stored.end()) return nullptr;
      *size = it->second.size();
      *type = self->map.map(self, LV2_ATOM__Chunk);
      *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
      // An empty value is still there: a null pointer would say there is none.
      static const uint8_t none = 0;
      return it->second.empty() ? &none : it->second.data();
    };
    return state()->restore(handle, retrieve, this, 0, features) == LV2_STATE_SUCCESS;
  }
};

// The edits in processing, one block each with a quiet block between, in every
// format; then the states.
struct Edited {
  std::vector<uint8_t> clap, vst3, lv2;
};

Edited editWhileProcessing() {
  Edited e;
  ClapSide c;
  Vst3Side v;
  Lv2Side l;
  EXPECT_TRUE(c.Start());
  EXPECT_TRUE(v.Start());
  for (const Edit& edit : kEdits) {
    c.Block(&edit);
    c.Block();
    v.Block(&edit);
    v.Block();
    l.Block(&edit);
    l.Block();
  }
  e.clap = c.c.Save();
  e.vst3 = v.Save();
  e.lv2 = l.Save();
  return e;
}

TEST(ClapStateFormats, ANewInstanceSavesTheSameBytesInEveryFormat) {
  ClapInstance c;
  Vst3Side v;
  Lv2Side l;
  const std::vector<uint8_t> bytes = c.Save();
  ASSERT_GT(bytes.size(), 6u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "MARLIN");
  EXPECT_EQ(v.Save(), bytes);
  EXPECT_EQ(l.Save(), bytes);
}

TEST(ClapStateFormats, TheSameEditsSaveTheSameBytes) {
  // In processing: events inside blocks, the VST3 queues, the LV2 ports.
  const Edited e = editWhileProcessing();
  ClapInstance fresh;
  ASSERT_NE(e.clap, fresh.Save()) << "the edits must change the state";
  EXPECT_EQ(e.vst3, e.clap);
  EXPECT_EQ(e.lv2, e.clap);

  // From the main thread while not processing: CLAP flushes while inactive and the
  // VST3 controller's edits.
  ClapSide c;
  Vst3Side v;
  for (const Edit& edit : kEdits) {
    c.Flush(edit);
    v.Set(edit);
  }
  EXPECT_EQ(v.Save(), c.c.Save());
}

TEST(ClapStateFormats, AStateSavedInOneFormatLoadsInTheOthers) {
  const Edited e = editWhileProcessing();
  ASSERT_EQ(e.vst3, e.clap);
  ASSERT_EQ(e.lv2, e.clap);
  // Each format's state into each other format: loaded, it saves the same bytes again.
  const struct {
    const char* from;
    const std::vector<uint8_t>* bytes;
  } sources[] = {{"CLAP", &e.clap}, {"VST3", &e.vst3}, {"LV2", &e.lv2}};
  for (const auto& s : sources) {
    SCOPED_TRACE(s.from);
    ClapSide c;
    ASSERT_TRUE(c.Load(*s.bytes));
    EXPECT_EQ(c.c.Save(), *s.bytes);
    Vst3Side v;
    ASSERT_TRUE(v.Load(*s.bytes));
    EXPECT_EQ(v.Save(), *s.bytes);
    Lv2Side l;
    ASSERT_TRUE(l.Load(*s.bytes));
    EXPECT_EQ(l.Save(), *s.bytes);
  }

  // The loaded state plays the same in CLAP and VST3, and the values a CLAP host
  // reads are the VST3 controller's, in plain units.
  ClapSide c;
  Vst3Side v;
  ASSERT_TRUE(c.Load(e.vst3));
  ASSERT_TRUE(v.Load(e.clap));
  Vst3IEditController* ec = v.inst.controller.get();
  for (clap_id id : {kSemitones, kGranularity, kStages, kMix, kProgram}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(c.c.Value(id), ec->vtbl->normalizedParamToPlain(ec, id, ec->vtbl->getParamNormalized(ec, id)));
  }
  ASSERT_TRUE(c.Start());
  ASSERT_TRUE(v.Start());
  std::vector<float> clapOut, vst3Out;
  for (int b = 0; b < 24; ++b) {
    const auto co = c.Block(), vo = v.Block();
    clapOut.insert(clapOut.end(), co.begin(), co.end());
    vst3Out.insert(vst3Out.end(), vo.begin(), vo.end());
  }
  ASSERT_EQ(clapOut.size(), vst3Out.size());
  EXPECT_EQ(std::memcmp(clapOut.data(), vst3Out.data(), clapOut.size() * sizeof(float)), 0);
  // A fresh instance plays otherwise: the state made the difference.
  ClapSide plain;
  ASSERT_TRUE(plain.Start());
  std::vector<float> plainOut;
  for (int b = 0; b < 24; ++b) {
    const auto po = plain.Block();
    plainOut.insert(plainOut.end(), po.begin(), po.end());
  }
  EXPECT_NE(std::memcmp(clapOut.data(), plainOut.data(), clapOut.size() * sizeof(float)), 0);
}

void setU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(ClapStateFormats, AStateOneFormatRefusesEveryFormatRefusesAndNothingChanges) {
  const Edited e = editWhileProcessing();
  ASSERT_EQ(e.clap.size(), 259u);
  const std::vector<uint8_t>& good = e.clap;
  // Byte offsets of the layout: version at 6, the startup byte at 86, the bank's
  // magic at 95 and its first value at 99.
  struct damage {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<damage> cases;
  auto variant = [&](const char* name, auto&& edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    cases.push_back({name, std::move(b)});
  };
  variant("bad magic", [](auto& b) { b[0] = 'X'; });
  variant("version 3", [](auto& b) { setU32(b, 6, 3); });
  variant("startup byte 8", [](auto& b) { b[86] = 8; });
  variant("bank magic", [](auto& b) { b[98] = '9'; });
  variant("bank value NaN", [](auto& b) {
    const double nan = std::nan("");
    std::memcpy(b.data() + 99, &nan, sizeof nan);
  });
  variant("cut in the parameters", [](auto& b) { b.resize(40); });
  variant("cut in the bank", [](auto& b) { b.pop_back(); });
  variant("empty", [](auto& b) { b.clear(); });

  // Each instance has its own edit first, so a load that took anything would show.
  const Edit own{kSemitones, -7};
  ClapSide c;
  c.Flush(own);
  Vst3Side v;
  v.Set(own);
  Lv2Side l;
  l.Block(&own);
  const std::vector<uint8_t> before = c.c.Save();
  ASSERT_NE(before, good);
  ASSERT_EQ(v.Save(), before);
  ASSERT_EQ(l.Save(), before);
  for (const damage& d : cases) {
    SCOPED_TRACE(d.name);
    EXPECT_FALSE(c.Load(d.bytes));
    EXPECT_FALSE(v.Load(d.bytes));
    EXPECT_FALSE(l.Load(d.bytes));
    EXPECT_EQ(c.c.Save(), before);
    EXPECT_EQ(v.Save(), before);
    EXPECT_EQ(l.Save(), before);
    EXPECT_EQ(c.c.Value(kSemitones), -7);
  }
}

}  // namespace
}  // namespace quiverline_clap_tests
