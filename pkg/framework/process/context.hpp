// The process context: what a processor's ProcessAudio receives for a block, or for
// one chunk of a block between sample-accurate parameter changes. It is built
// whole at processing setup with every array the audio path needs already sized,
// and reused by every process call until the next setup replaces it.
//
// A processor reads:
//   NumSamples()           samples in this block or chunk;
//   Input[i], Output[i]    channel views (std::span<float>) of that many samples
//                          into the host's buffers, all channels of the active,
//                          fully supplied buses in bus order; may alias (in place);
//   Buses                  the same channels per bus, when the instance has buses;
//   Transport, SampleRate, Parameters(), the input events and scratch storage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "pkg/framework/bus/bus.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/process/transport.hpp"
#include "pkg/midi/queue.hpp"

namespace marlin::framework::process {

// A run of 32-bit float samples in a host buffer; owns nothing.
using Channel = std::span<float>;

struct ParameterChange {
  uint32_t ParamID = 0;
  double Value = 0;  // normalized
  int32_t SampleOffset = 0;
};

// One audio bus of the current block or chunk.
struct BusBuffers {
  // A sub-range of the context's Input or Output; empty when the bus contributed no
  // channels (inactive, mismatched or incompletely supplied).
  std::span<Channel> Channels;
  bus::Info BusInfo;  // shares the bus's activation cell
};

// One view per audio bus of a direction, in bus order, with the bus information and
// no channels, and the sum of their channel counts.
std::pair<std::vector<BusBuffers>, size_t> BusBufferViews(const bus::Configuration& config, bus::Direction dir);

class Context;

class MultiBusContext {
 public:
  MultiBusContext(Context* ctx, std::shared_ptr<bus::Configuration> config);
  MultiBusContext(const MultiBusContext&) = delete;
  MultiBusContext& operator=(const MultiBusContext&) = delete;

  Context* ctx;
  // The views of the current block, or of the current chunk while one runs.
  std::span<BusBuffers> InputBuses;
  std::span<BusBuffers> OutputBuses;
  std::shared_ptr<bus::Configuration> BusConfig;

  int32_t NumInputBuses() const { return static_cast<int32_t>(InputBuses.size()); }
  int32_t NumOutputBuses() const { return static_cast<int32_t>(OutputBuses.size()); }
  // Fills every channel of every output bus with zeros.
  void ClearAllOutputs();

  // The block's own views, which InputBuses and OutputBuses show outside a chunk.
  std::span<BusBuffers> BlockInputBuses() { return blockInputBuses_; }
  std::span<BusBuffers> BlockOutputBuses() { return blockOutputBuses_; }
  std::span<BusBuffers> BlockBuses(bus::Direction dir) {
    return dir == bus::Direction::Input ? BlockInputBuses() : BlockOutputBuses();
  }
  size_t InputChannelTotal() const { return inputChannels_; }
  size_t OutputChannelTotal() const { return outputChannels_; }

 private:
  std::vector<BusBuffers> blockInputBuses_;
  std::vector<BusBuffers> blockOutputBuses_;
  size_t inputChannels_ = 0;
  size_t outputChannels_ = 0;
};

// The length of the parameter change array for a maximum block size: the block size
// clamped to 128..16384.
int32_t ParameterChangeCapacity(int32_t maxBlockSize);

class Context {
 public:
  // blockSize sizes the work buffers (negative counts as 0); changeCapacity the
  // parameter change array (at least 1).
  Context(std::shared_ptr<param::Registry> params, int32_t blockSize, int32_t changeCapacity);
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  std::span<Channel> Input;
  std::span<Channel> Output;
  double SampleRate = 0;  // of the last processing setup; 0 before any
  MultiBusContext* Buses = nullptr;
  TransportInfo Transport;

  // numSamples once set; before, the first input channel's length when there is a
  // non-empty one, else the first output channel's, else 0.
  int32_t NumSamples() const;
  // n, or 0 for n <= 0.
  void SetNumSamples(int32_t n);
  // Fills every output channel with zeros over its whole length.
  void Clear();
  int32_t NumInputChannels() const { return static_cast<int32_t>(Input.size()); }
  int32_t NumOutputChannels() const { return static_cast<int32_t>(Output.size()); }

  const std::shared_ptr<param::Registry>& Parameters() const { return params_; }
  // The parameter's normalized value; 0 for an ID the registry does not hold.
  double Param(uint32_t id) const;

  // ---- sample-accurate parameter changes of the current call
  void ResetParameterChanges();
  // Stores the change; when the array is full, overwrites the most recent stored
  // change of the same parameter (coalesced) or loses the change (dropped).
  void AddParameterChange(const ParameterChange& change);
  std::span<const ParameterChange> GetParameterChanges() const {
    return {paramChanges_.data(), static_cast<size_t>(changeCount_)};
  }
  bool HasParameterChanges() const { return changeCount_ > 0; }
  // Orders the stored changes by sample offset; equal offsets keep their order.
  void SortParameterChanges();
  // Stores the value in the registry, clamped to [0, 1]. An unknown ID, a non-finite
  // value and a host echoing a value a state load restored change nothing. Returns
  // whether the value was stored.
  bool ApplyParameterChange(const ParameterChange& change) const;
  int32_t ParameterChangeCapacity() const { return static_cast<int32_t>(paramChanges_.size()); }
  int32_t CoalescedParameterChanges() const { return coalescedCount_; }
  int32_t DroppedParameterChanges() const { return droppedCount_; }

  // ---- note events (the queues lock themselves)
  void ClearAllEvents() { events_.ClearAll(); }
  void ClearInputEvents() { events_.ClearInput(); }
  void ClearOutputEvents() { events_.ClearOutput(); }
  void AddInputEvent(const midi::Event& e) { events_.AddInputEvent(e); }
  // Queues a note for the host; only valid note-ons and note-offs within the block
  // or chunk reach it, and only through an active event output bus.
  void AddOutputEvent(const midi::Event& e) { events_.AddOutputEvent(e); }
  std::vector<midi::Event>& AppendInputEvents(std::vector<midi::Event>& out) const {
    return events_.AppendInputEvents(out);
  }
  std::vector<midi::Event>& AppendOutputEvents(std::vector<midi::Event>& out) const {
    return events_.AppendOutputEvents(out);
  }
  bool HasInputEvents() const { return !events_.inputQueue.IsEmpty(); }
  void ReserveOutputEvents(size_t n) { events_.ReserveOutputEvents(n); }
  size_t OutputEventCapacity() const { return events_.outputQueue.Capacity(); }

  // ---- scratch storage for processors, sized at setup
  std::span<float> WorkBuffer() { return workBuffer_; }
  std::span<float> TempBuffer() { return tempBuffer_; }
  std::vector<float>& SampleIn() { return sampleIn_; }
  std::vector<float>& SampleOut() { return sampleOut_; }
  std::vector<midi::Event>& EventScratch() { return eventScratch_; }
  std::vector<midi::Event>& DispatchScratch() { return dispatchScratch_; }

  // ---- the framework's side
  // Creates the multi-bus part for the configuration and gives the channel lists
  // room for every channel of every bus.
  void AttachBuses(std::shared_ptr<bus::Configuration> config);
  // Empties Input, Output and every block bus view's channels, keeping capacity, and
  // shows the block's bus views again.
  void ResetChannels();
  // Maps one host bus onto the block bus view at index: a view of NumSamples()
  // samples at each non-null pointer. The bus keeps its channels only when all
  // channelCount pointers were there; otherwise the list returns to where it was.
  // The caller has checked that the bus is active and matches channelCount.
  void MapBusChannels(bus::Direction dir, size_t index, float* const* pointers, int32_t channelCount);
  // Shows the samples [start, end) of the block's channels: Input and Output become
  // views of the given block channels narrowed to that range (a channel shorter than
  // start drops out), and so does every bus view's channel list. ShowBlock shows the
  // given block channels and the block's own bus views again. Neither allocates: the
  // chunk lists are sized with the buses, and without buses a chunk has no channels.
  void ShowChunk(std::span<Channel> blockInput, std::span<Channel> blockOutput, size_t start, size_t end);
  void ShowBlock(std::span<Channel> blockInput, std::span<Channel> blockOutput);

 private:
  // Narrows the block channels of every view into store, and points each chunk view at
  // its part; chunk view i stands for block view i.
  static std::span<Channel> narrowBuses(std::span<BusBuffers> block, std::span<BusBuffers> chunk,
                                        std::vector<Channel>& store, size_t start, size_t end);

  std::shared_ptr<param::Registry> params_;
  std::unique_ptr<MultiBusContext> buses_;
  int32_t numSamples_ = 0;
  bool hasNumSamples_ = false;
  // Sized once at AttachBuses; the first inputMapped_/outputMapped_ entries are this
  // block's channels, so mapping a call only writes views and moves a count.
  std::vector<Channel> inputStore_;
  std::vector<Channel> outputStore_;
  size_t inputMapped_ = 0;
  size_t outputMapped_ = 0;
  // The current chunk's channels and bus views, sized at AttachBuses like the block's.
  std::vector<Channel> chunkInputStore_;
  std::vector<Channel> chunkOutputStore_;
  std::vector<BusBuffers> chunkInputBuses_;
  std::vector<BusBuffers> chunkOutputBuses_;
  std::vector<float> workBuffer_;
  std::vector<float> tempBuffer_;
  std::vector<float> sampleIn_;
  std::vector<float> sampleOut_;
  std::vector<ParameterChange> paramChanges_;
  std::vector<ParameterChange> sortScratch_;  // the merge sort's second half-array
  int32_t changeCount_ = 0;
  int32_t coalescedCount_ = 0;
  int32_t droppedCount_ = 0;
  midi::EventBuffer events_;
  std::vector<midi::Event> eventScratch_;
  std::vector<midi::Event> dispatchScratch_;
};

inline int32_t Context::NumSamples() const {
  if (hasNumSamples_) return numSamples_;
  if (!Input.empty() && !Input.front().empty()) return static_cast<int32_t>(Input.front().size());
  if (!Output.empty()) return static_cast<int32_t>(Output.front().size());
  return 0;
}

// Inline: called for every bus of every process call, where the call itself would
// cost about as much as the mapping.
inline void Context::MapBusChannels(bus::Direction dir, size_t index, float* const* pointers, int32_t channelCount) {
  const bool input = dir == bus::Direction::Input;
  auto& store = input ? inputStore_ : outputStore_;
  size_t& mapped = input ? inputMapped_ : outputMapped_;
  // Never beyond the room made at setup: within it the views never move, so the bus
  // views' sub-ranges stay valid while later buses are mapped. A bus that does not
  // fit, or misses a pointer, maps none of its channels.
  const auto count = static_cast<size_t>(channelCount > 0 ? channelCount : 0);
  bool complete = channelCount >= 0 && count <= store.size() - mapped;
  for (size_t c = 0; complete && c < count; ++c) complete = pointers[c] != nullptr;
  if (complete) {
    const auto n = static_cast<size_t>(NumSamples());
    Channel* first = store.data() + mapped;
    for (size_t c = 0; c < count; ++c) first[c] = Channel(pointers[c], n);
    buses_->BlockBuses(dir)[index].Channels = std::span<Channel>(first, count);
    mapped += count;
  }
  (input ? Input : Output) = std::span<Channel>(store.data(), mapped);
}

// Cuts a block of n samples at the offsets of its sorted changes: chunk(start, end)
// renders [start, end), group(changes) applies the changes that share one offset.
// Changes at offset 0 or below apply before any audio, changes at n or beyond after
// all of it; every distinct offset in between starts a chunk. Every format renders
// automation through this one rule, so their outputs agree sample for sample.
template <typename Chunk, typename Group>
void RenderBetweenChanges(std::span<const ParameterChange> sorted, int32_t n, Chunk&& chunk, Group&& group) {
  int32_t last = 0;
  size_t i = 0;
  while (i < sorted.size()) {
    const int32_t offset = sorted[i].SampleOffset;
    size_t j = i + 1;
    while (j < sorted.size() && sorted[j].SampleOffset == offset) ++j;
    const int32_t boundary = offset < n ? offset : n;
    if (last < boundary) {
      chunk(last, boundary);
      last = boundary;
    }
    group(sorted.subspan(i, j - i));
    i = j;
  }
  if (last < n) chunk(last, n);
}

}  // namespace marlin::framework::process
