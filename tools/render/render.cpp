/*
 * Pulls blocks from the source, splits them into two channels, runs them through the plug-in
 * together with the changes due, and writes the result interleaved again. The counter done is the
 * shared timeline: it gives the plug-in its position, turns a change's sample into an offset
 * within the block, and is the return value.
 */
#include "tools/render/render.hpp"

#include <algorithm>

namespace quiverline::render {

int64_t Render(Source& source, HostedPlugin& plugin, std::vector<Change> changes, int32_t block, OutputFile& out,
               Progress& progress) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const Change& a, const Change& b) { return a.sample < b.sample; });

  const int channels = source.Channels();
  th::StereoBlock buffers(block);
  auto queues = th::MakeHost<th::HostParameterChanges>();
  buffers.SetParameterChanges(queues->Changes());
  Vst3ProcessContext context{};
  context.state = kVst3Playing | kVst3ContTimeValid;
  context.sampleRate = source.SampleRate();
  buffers.SetContext(&context);
  std::vector<float> in(static_cast<size_t>(block) * channels), rendered(in.size());

  int64_t done = 0;
  size_t next = 0;
  for (;;) {
    int64_t n = source.Read(in.data(), block);
    if (n <= 0) break;
    auto left = buffers.Input(0), right = buffers.Input(1);
    for (int64_t i = 0; i < n; ++i) {
      left[i] = in[i * channels];
      // The index picks the last channel: the second one of a stereo source, the only one of a
      // mono source.
      right[i] = in[i * channels + channels - 1];
    }
    // Without this the points of the previous block would be sent again.
    queues->Clear();
    // next carries on from block to block over the sorted changes, so each is sent at most once.
    // With done at 1024 and n at 512, a change at sample 1100 gets offset 76. Changes at or past
    // the end of the source are not sent.
    for (; next < changes.size() && changes[next].sample < done + n; ++next) {
      queues->Add(changes[next].id, static_cast<int32_t>(changes[next].sample - done), changes[next].value);
    }
    context.projectTimeSamples = done;
    context.continousTimeSamples = done;
    Vst3ProcessData* data = buffers.Data(static_cast<int32_t>(n));
    data->processMode = kVst3Offline;
    plugin.Process(data);

    auto outLeft = buffers.Output(0), outRight = buffers.Output(1);
    for (int64_t i = 0; i < n; ++i) {
      // Both sides of a mono source are equal: the left one is the mono output.
      rendered[i * channels] = outLeft[i];
      if (channels == 2) rendered[i * 2 + 1] = outRight[i];
    }
    out.Write(rendered.data(), n);
    done += n;
    progress.Update(done);
  }
  return done;
}

}  // namespace quiverline::render
