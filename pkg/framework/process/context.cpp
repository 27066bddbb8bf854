/*
 * Keeps the channel views, bus views and parameter changes that one process call works on. The
 * constructor and AttachBuses size the arrays, and the per-block methods then only rewrite
 * elements, move counts and repoint spans. Within a call, changes are added and then sorted, so
 * that RenderBetweenChanges finds equal offsets side by side and can cut the block there.
 * ShowChunk narrows the views for each piece, and ShowBlock or ResetChannels brings the whole
 * block back.
 */
#include "pkg/framework/process/context.hpp"

#include <algorithm>

namespace marlin::framework::process {

namespace {

// Per-sample and per-event scratch room given to processors.
constexpr size_t kSampleScratch = 32;
constexpr size_t kEventScratch = 64;

constexpr int32_t kMinParameterChanges = 128;
constexpr int32_t kMaxParameterChanges = 16384;

// Runs this short are sorted by insertion before merging.
constexpr size_t kInsertionRun = 16;

// Strictly less, so equal offsets compare as neither earlier; both sorting phases rely on this to
// be stable.
bool earlier(const ParameterChange& a, const ParameterChange& b) { return a.SampleOffset < b.SampleOffset; }

}  // namespace

std::pair<std::vector<BusBuffers>, size_t> BusBufferViews(const bus::Configuration& config, bus::Direction dir) {
  const auto audio = static_cast<int32_t>(bus::MediaType::Audio);
  const auto d = static_cast<int32_t>(dir);
  std::vector<BusBuffers> views;
  size_t channels = 0;
  const int32_t n = config.GetBusCount(audio, d);
  views.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    BusBuffers view;
    view.BusInfo = *config.GetBusInfo(audio, d, i);
    // A negative channel count adds nothing. A stereo and a mono bus give 3, the number of channel
    // slots AttachBuses reserves for that direction.
    channels += static_cast<size_t>(std::max(view.BusInfo.ChannelCount, 0));
    views.push_back(std::move(view));
  }
  return {std::move(views), channels};
}

MultiBusContext::MultiBusContext(Context* owner, std::shared_ptr<bus::Configuration> config)
    : ctx(owner), BusConfig(std::move(config)) {
  if (BusConfig) {
    std::tie(blockInputBuses_, inputChannels_) = BusBufferViews(*BusConfig, bus::Direction::Input);
    std::tie(blockOutputBuses_, outputChannels_) = BusBufferViews(*BusConfig, bus::Direction::Output);
  }
  // These spans point into the vectors filled above, which must therefore keep their size for the
  // life of the object. Without a configuration both are empty.
  InputBuses = blockInputBuses_;
  OutputBuses = blockOutputBuses_;
}

void MultiBusContext::ClearAllOutputs() {
  // Goes through the views now showing, so during a chunk only that chunk's samples are zeroed.
  // Where an output aliases an input, this wipes the input as well.
  for (auto& b : OutputBuses) {
    for (auto ch : b.Channels) std::fill(ch.begin(), ch.end(), 0.0f);
  }
}

int32_t ParameterChangeCapacity(int32_t maxBlockSize) {
  // A block size of 64 gives 128, 512 gives 512 and 32768 gives 16384.
  return std::clamp(maxBlockSize, kMinParameterChanges, kMaxParameterChanges);
}

Context::Context(std::shared_ptr<param::Registry> params, int32_t blockSize, int32_t changeCapacity)
    : params_(std::move(params)) {
  const auto samples = static_cast<size_t>(std::max(blockSize, 0));
  workBuffer_.assign(samples, 0.0f);
  tempBuffer_.assign(samples, 0.0f);
  sampleIn_.reserve(kSampleScratch);
  sampleOut_.reserve(kSampleScratch);
  const auto changes = static_cast<size_t>(std::max(changeCapacity, 1));
  // Resized rather than reserved: the vector's size is the fixed capacity, and changeCount_ says
  // how many entries are in use. The scratch array must be as long, because a merge pass writes
  // all used entries into it.
  paramChanges_.resize(changes);
  sortScratch_.resize(changes);
  eventScratch_.reserve(kEventScratch);
  dispatchScratch_.reserve(kEventScratch);
}

void Context::SetNumSamples(int32_t n) {
  numSamples_ = n > 0 ? n : 0;
  // Lets an explicit 0 stand: NumSamples then returns 0 instead of falling back to a channel's
  // length.
  hasNumSamples_ = true;
}

void Context::Clear() {
  for (auto ch : Output) std::fill(ch.begin(), ch.end(), 0.0f);
}

double Context::Param(uint32_t id) const { return params_ ? params_->GetNormalized(id).first : 0; }

void Context::ResetParameterChanges() {
  // Old entries stay in the array but lie beyond the count, so nothing reads them.
  changeCount_ = 0;
  coalescedCount_ = 0;
  droppedCount_ = 0;
}

void Context::AddParameterChange(const ParameterChange& change) {
  if (static_cast<size_t>(changeCount_) < paramChanges_.size()) {
    paramChanges_[static_cast<size_t>(changeCount_++)] = change;
    return;
  }
  // Full: the newest point of a parameter that already has a stored change wins
  // over that change, so the parameter still ends the block at its last value.
  for (int32_t i = changeCount_ - 1; i >= 0; --i) {
    auto& stored = paramChanges_[static_cast<size_t>(i)];
    if (stored.ParamID == change.ParamID) {
      stored.Value = change.Value;
      stored.SampleOffset = change.SampleOffset;
      ++coalescedCount_;
      return;
    }
  }
  ++droppedCount_;
}

void Context::SortParameterChanges() {
  const auto n = static_cast<size_t>(changeCount_);
  if (n < 2) return;
  // A bottom-up merge sort through the preallocated scratch array: stable and
  // O(n log n) without the temporary buffer std::stable_sort would allocate.
  ParameterChange* a = paramChanges_.data();
  ParameterChange* b = sortScratch_.data();
  for (size_t lo = 0; lo < n; lo += kInsertionRun) {
    const size_t hi = std::min(lo + kInsertionRun, n);
    for (size_t i = lo + 1; i < hi; ++i) {
      ParameterChange c = a[i];
      size_t j = i;
      // Strictly later entries move up, so equal offsets keep their order.
      for (; j > lo && earlier(c, a[j - 1]); --j) a[j] = a[j - 1];
      a[j] = c;
    }
  }
  for (size_t width = kInsertionRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      // Both bounds stop at n. A last run without a partner gets mid == hi and is simply copied,
      // which it must be, since the next pass reads only from the other array.
      const size_t mid = std::min(lo + width, n);
      const size_t hi = std::min(lo + 2 * width, n);
      // std::merge takes from the first range on ties: stable.
      std::merge(a + lo, a + mid, a + mid, a + hi, b + lo, earlier);
    }
    std::swap(a, b);
  }
  // Each pass swaps the arrays, so an odd number of passes ends in the scratch array. With 20
  // changes there is one pass (width 16) and the result is copied back; with 40 there are two (16
  // and 32) and it is already in place.
  if (a != paramChanges_.data()) std::copy(a, a + n, paramChanges_.data());
}

bool Context::ApplyParameterChange(const ParameterChange& change) const {
  if (!params_) return false;
  auto* p = params_->Get(change.ParamID);
  // The pointer is tested first because EchoesRestored is called through it, and the finite test
  // keeps NaN and infinity from reaching that call.
  if (!p || !param::isFinite(change.Value) || p->EchoesRestored(change.Value)) return false;
  p->SetNormalized(change.Value);
  return true;
}

void Context::AttachBuses(std::shared_ptr<bus::Configuration> config) {
  // Destroys any earlier bus part and resizes the stores, which invalidates spans taken from them;
  // Buses, Input and Output are therefore all set anew here. This allocates, so it belongs to
  // setup.
  buses_ = std::make_unique<MultiBusContext>(this, std::move(config));
  Buses = buses_.get();
  inputStore_.assign(buses_->InputChannelTotal(), Channel{});
  outputStore_.assign(buses_->OutputChannelTotal(), Channel{});
  chunkInputStore_.assign(buses_->InputChannelTotal(), Channel{});
  chunkOutputStore_.assign(buses_->OutputChannelTotal(), Channel{});
  // The chunk views keep the bus information of the block views they stand for; a
  // chunk only sets their channels.
  chunkInputBuses_.clear();
  chunkOutputBuses_.clear();
  for (const auto& b : buses_->BlockInputBuses()) chunkInputBuses_.push_back({{}, b.BusInfo});
  for (const auto& b : buses_->BlockOutputBuses()) chunkOutputBuses_.push_back({{}, b.BusInfo});
  inputMapped_ = 0;
  outputMapped_ = 0;
  Input = {};
  Output = {};
}

void Context::ResetChannels() {
  // Only the counts and views are reset; the stores keep their size for the next mapping, and the
  // sample count set before stays.
  inputMapped_ = 0;
  outputMapped_ = 0;
  Input = {};
  Output = {};
  if (!buses_) return;
  for (auto& b : buses_->BlockInputBuses()) b.Channels = {};
  for (auto& b : buses_->BlockOutputBuses()) b.Channels = {};
  // A call that failed inside a chunk may have left the chunk's views showing.
  buses_->InputBuses = buses_->BlockInputBuses();
  buses_->OutputBuses = buses_->BlockOutputBuses();
}

std::span<Channel> Context::narrowBuses(std::span<BusBuffers> block, std::span<BusBuffers> chunk,
                                        std::vector<Channel>& store, size_t start, size_t end) {
  size_t used = 0;
  for (size_t i = 0; i < block.size() && i < chunk.size(); ++i) {
    const size_t first = used;
    for (Channel ch : block[i].Channels) {
      // For the chunk [128, 256), a channel of 512 samples yields 128 from sample 128, one of 200
      // yields 72, and one of 100 drops out, so later channels of its bus move down a place. end
      // must not be below start, or the unsigned length would wrap.
      if (ch.size() > start && used < store.size()) store[used++] = ch.subspan(start, std::min(ch.size(), end) - start);
    }
    // The buses' parts lie one after another in store, so the whole used range also serves as the
    // flat channel list. A bus that added no channels gets an empty span.
    chunk[i].Channels = std::span<Channel>(store.data() + first, used - first);
  }
  return std::span<Channel>(store.data(), used);
}

void Context::ShowChunk(std::span<Channel> blockInput, std::span<Channel> blockOutput, size_t start, size_t end) {
  // With buses attached, the channels come from the block's bus views and the two span arguments
  // are not read.
  if (buses_) {
    Input = narrowBuses(buses_->BlockInputBuses(), chunkInputBuses_, chunkInputStore_, start, end);
    Output = narrowBuses(buses_->BlockOutputBuses(), chunkOutputBuses_, chunkOutputStore_, start, end);
    buses_->InputBuses = chunkInputBuses_;
    buses_->OutputBuses = chunkOutputBuses_;
    return;
  }
  auto narrow = [&](std::span<Channel> block, std::vector<Channel>& store) {
    size_t used = 0;
    for (Channel ch : block) {
      if (ch.size() > start && used < store.size()) store[used++] = ch.subspan(start, std::min(ch.size(), end) - start);
    }
    return std::span<Channel>(store.data(), used);
  };
  Input = narrow(blockInput, chunkInputStore_);
  Output = narrow(blockOutput, chunkOutputStore_);
}

void Context::ShowBlock(std::span<Channel> blockInput, std::span<Channel> blockOutput) {
  // Unlike ShowChunk, this uses the given spans even with buses attached, so the caller must pass
  // the block's own lists, not the narrowed ones.
  Input = blockInput;
  Output = blockOutput;
  if (!buses_) return;
  buses_->InputBuses = buses_->BlockInputBuses();
  buses_->OutputBuses = buses_->BlockOutputBuses();
}

}  // namespace marlin::framework::process
