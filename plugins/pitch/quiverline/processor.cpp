#include "plugins/pitch/quiverline/processor.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/process/context.hpp"
#include "pkg/framework/state/io.hpp"
#include "pkg/errors/kinds.hpp"
#include "plugins/pitch/quiverline/numbers.hpp"
#include "plugins/pitch/quiverline/subnormals.hpp"

namespace quiverline {

using marlin::errors::Error;

processor::processor() : base(fw::plugin::NewBaseProcessor()) {
  grainAlias = fw::param::New(kFactoryGrainAliasID, "Factory grain length").Range(0, 1).Default(kGrainDefaults[0]).Build();

  controls = newControls([this](double plain) { return formatGrain(plain); });

  auto registry = base->GetParameters();
  for (const auto& p : controls) {
    if (auto err = registry->Add(p)) throw std::logic_error(err.Message());
  }

  std::vector<fw::param::Parameter*> bankControls = {controls[kSemitones].get(), controls[kGranularity].get(),
                                                     controls[kStages].get(), controls[kMix].get(), grainAlias.get()};
  const double semitonesDefault = controls[kSemitones]->Normalize(2);
  fw::param::Parameter* stages = controls[kStages].get();
  bank = marlin::programbank::Bank::New(bankControls, 4, [&](int32_t program, int32_t control) -> double {
    switch (control) {
      case 0: return semitonesDefault;
      case 1: return 0;
      case 2: return stages->Normalize(kStageDefaults[static_cast<size_t>(program)]);
      case 3: return 1;
      default: return kGrainDefaults[static_cast<size_t>(program)];
    }
  });
}

std::unique_ptr<processor> newProcessor() { return std::make_unique<processor>(); }

Error processor::Initialize(double sampleRate, int32_t maxBlockSize) {
  // Written as negations so that NaN, which fails both comparisons, is refused too.
  if (!(sampleRate > 0) || !(sampleRate < 2147483647.0)) return marlin::errors::New("invalid Quiverline sample rate");
  bank->BindSelector(base->GetParameters()->Get(kProgram));
  // One second of audio plus one sample: the longest grain, 1000 ms, fits exactly.
  int64_t capacity = static_cast<int64_t>(roundHalfEven(sampleRate)) + 1;
  for (auto& ch : channels) ch.engine.Reserve(capacity);
  base->setSampleRate(sampleRate);
  return base->runInitializeHook(sampleRate, maxBlockSize);
}

void processor::render(const float* inL, const float* inR, float* outL, float* outR, int32_t n) {
  const uint32_t bits = startup.load();
  double pitch = controls[kSemitones]->GetPlain();
  double grain = controls[kGranularity]->GetPlain();
  const double stagesValue = controls[kStages]->GetPlain();
  // Program 0 at 44100 Hz: 0.2 ms gives 8.82 samples, rounded to 9, so the size is 10.
  if (grain == 1) {
    double factory = grainAlias->GetPlain();
    if (factory > 0) grain = factory;
  }
  if (bits & kStartupPitch) pitch = kStartupPitchSemitones;
  // The startup bit wins over both the control and the factory grain: at 44100 Hz this length
  // gives 1.024 samples, so the size is 2.
  if (bits & kStartupGrain) grain = kStartupGrainMs;
  int64_t stageCount = (bits & kStartupStages) ? kStartupStageCount : static_cast<int64_t>(std::trunc(stagesValue));
  // Single-precision grain, then double products in this order: the size must match
  // the reference bit for bit.
  const double size = roundHalfEven(single(grain) * 0.001 * base->SampleRate()) + 1;
  for (grainChannel& ch : channels) ch.configure(static_cast<int64_t>(size), stageCount, single(pitch));
  processPair(channels[0], channels[1], inL, inR, outL, outR, n);
  // A negative count would turn into a huge span once cast to size_t.
  const auto count = static_cast<size_t>(std::max(n, 0));
  flushSubnormals(std::span<float>(outL, count));
  flushSubnormals(std::span<float>(outR, count));
}

void processor::AutomationParameterChanged(uint32_t id, double normalized) {
  if (id > kMix) return;
  fw::param::Parameter& p = *controls[id];
  if (id == kMix) {
    // Not a bug: the sound is the grain engine's output alone and Mix is never read,
    // so whatever a host sends, the control shows the fully wet signal it hears.
    p.SetPlain(100);
    return;
  }
  // The bit is the parameter's ID as a shift: 0 frees the pitch, 1 the grain, 2 the stages.
  startup.fetch_and(~(uint32_t{1} << id));
  // Once Granularity has been set, 1 ms has to mean 1 ms and not the program's shorter grain.
  if (id == kGranularity) grainAlias->SetPlain(0);
  double v = single(p.Min() + single(normalized) * (p.Max() - p.Min()));
  // Ties go to even: 0.25 gives 2 + 3.5 = 5.5 and so 6 stages, 0.75 gives 12.5 and so 12.
  if (id == kStages) v = roundHalfEven(v);
  p.SetPlain(v);
}

void processor::ControllerParameterChanged(uint32_t id, double normalized) { AutomationParameterChanged(id, normalized); }

void processor::ApplyFactoryProgram(int32_t index) {
  bank->Select(index);
  startup.store(0);
  // Every program is fully wet, as the output always is (see AutomationParameterChanged).
  controls[kMix]->SetPlain(100);
}

fw::plugin::FactoryProgramList processor::FactoryPrograms() { return factoryPrograms(); }

std::pair<double, bool> processor::DisplayValue(uint32_t id) const {
  if (id != kFactoryGrainAliasID) return {0, false};
  return {grainAlias->GetPlain(), true};
}

std::string processor::formatGrain(double plain) const {
  double shown = plain;
  // The same rule as in render, so the text shows the factory grain where that replaces the
  // control's 1 ms; the startup bits play no part here.
  if (plain == 1) {
    double factory = grainAlias->GetPlain();
    if (factory > 0) shown = factory;
  }
  return general(shown, 4);
}

Error processor::SaveCustomState(fw::state::Writer& sink) {
  // Byte 0 holds the startup bits, bytes 1 to 8 the bits of the factory grain's double, lowest
  // byte first whatever the machine's byte order; the bank's own data follows.
  uint8_t header[9];
  header[0] = static_cast<uint8_t>(startup.load() & 0xFF);
  uint64_t bits = std::bit_cast<uint64_t>(grainAlias->GetPlain());
  for (int i = 0; i < 8; ++i) header[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  auto written = sink.Write(header);
  if (written.err) return written.err;
  if (written.value < static_cast<int64_t>(sizeof header)) return marlin::errors::ErrShortWrite;
  return bank->Save(sink);
}

Error processor::LoadCustomState(fw::state::Reader& source) {
  uint8_t header[9];
  if (auto err = fw::state::ReadFull(source, header)) return err;
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(header[1 + i]) << (8 * i);
  const double factory = std::bit_cast<double>(bits);
  // With three startup bits, 7 is the highest valid value. NaN needs its own test because neither
  // range comparison catches it.
  if (header[0] >= 8 || std::isnan(factory) || factory < 0 || factory > 1) {
    return marlin::errors::New("invalid granular pitch program state");
  }
  if (auto err = bank->Load(source)) return err;
  // The grain cell is also one of the bank's controls, so the header's value goes in after the
  // bank's; if the bank fails to load, the startup bits stay as they were.
  grainAlias->SetPlain(factory);
  startup.store(header[0]);
  return {};
}

}  // namespace quiverline

namespace quiverline {

// Initialize reserves both engines alike, so the first one's capacity answers for the pair.
void processor::ProcessAudio(fw::process::Context& ctx) {
  // Anything but stereo in and stereo out, or no buffers yet, renders silence.
  if (ctx.NumInputChannels() != 2 || ctx.NumOutputChannels() != 2 || channels[0].engine.Capacity() == 0) {
    ctx.Clear();
    return;
  }
  const int32_t n = ctx.NumSamples();
  render(ctx.Input[0].data(), ctx.Input[1].data(), ctx.Output[0].data(), ctx.Output[1].data(), n);
}

}  // namespace quiverline
