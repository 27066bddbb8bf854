/*
 * Renders a whole recording offline through the plug-in in a VST3 bundle and returns its left and
 * right output. The instance is set up once, then fed block by block with the parameter points
 * that fall in each block, and shut down in reverse order.
 */
#include "render/host_render.hpp"

#include <stdexcept>

#include "host/host.hpp"

namespace marlin::testhost {

std::array<std::vector<float>, 2> HostRender(const std::string& bundle, const Audio& in, int32_t block,
                                             const std::vector<PlainPoint>& points) {
  // Declared first so that it is destroyed last: the instance's code lives in the loaded module.
  Module module(bundle);
  Factory factory(module);
  auto cid = factory.FindClass("Quiverline");
  if (!cid) throw std::runtime_error("no Quiverline class");
  Instance inst = CreateInstance(factory, *cid);
  if (!inst) throw std::runtime_error("no instance");
  Vst3IComponent* c = inst.component.get();
  Vst3IAudioProcessor* ap = inst.processor.get();
  Vst3IEditController* ec = inst.controller.get();
  Vst3ProcessSetup setup = MakeProcessSetup(in.rate, block, kVst3Offline);
  // VST3 wants processing set up before activation; the chain stops at the first call that fails.
  if (c->vtbl->initialize(c, nullptr) != kVst3ResultOk || ap->vtbl->setupProcessing(ap, &setup) != kVst3ResultOk ||
      c->vtbl->setActive(c, 1) != kVst3ResultOk || ap->vtbl->setProcessing(ap, 1) != kVst3ResultOk) {
    throw std::runtime_error("setting up the instance failed");
  }

  StereoBlock buffers(block);
  auto changes = MakeHost<HostParameterChanges>();
  buffers.SetParameterChanges(changes->Changes());
  std::array<std::vector<float>, 2> out;
  const int64_t frames = in.Frames();
  for (int64_t start = 0; start < frames; start += block) {
    // The last block may be short: 1000 frames in blocks of 512 leave 488.
    const int64_t n = std::min<int64_t>(block, frames - start);
    for (int64_t k = 0; k < n; ++k) {
      size_t at = static_cast<size_t>((start + k) * in.channels);
      buffers.Input(0)[static_cast<size_t>(k)] = in.samples[at];
      // Takes the frame's last channel, so mono input feeds both sides.
      buffers.Input(1)[static_cast<size_t>(k)] = in.samples[at + static_cast<size_t>(in.channels) - 1];
    }
    // Without this, the previous block's changes would be sent again.
    changes->Clear();
    for (const auto& p : points) {
      // Offsets count from the block's start: with blocks of 512, a point at sample 1000 goes to
      // the second block at offset 488.
      if (p.sample >= start && p.sample < start + n) {
        changes->Add(p.id, static_cast<int32_t>(p.sample - start), ec->vtbl->plainParamToNormalized(ec, p.id, p.plain));
      }
    }
    Vst3ProcessData* data = buffers.Data(static_cast<int32_t>(n));
    data->processMode = kVst3Offline;
    if (ap->vtbl->process(ap, data) != kVst3ResultOk) throw std::runtime_error("process failed");
    for (int side = 0; side < 2; ++side) {
      auto o = buffers.Output(side);
      out[static_cast<size_t>(side)].insert(out[static_cast<size_t>(side)].end(), o.begin(), o.begin() + n);
    }
  }
  ap->vtbl->setProcessing(ap, 0);
  c->vtbl->setActive(c, 0);
  c->vtbl->terminate(c);
  return out;
}

}  // namespace marlin::testhost
