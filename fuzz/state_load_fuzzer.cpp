// The whole state load as a host drives it: IComponent::setState through the
// factory's instance and its method table, over a host stream that an input's
// first two bytes make awkward (no seek, failing seek or tell, reads in pieces, an
// error at the end or at one chosen read); the rest is the state.
//
// Invariants: a refused input leaves the saved state byte for byte as it was; an
// accepted one saves bytes that load back to themselves; and a stream that delivers
// everything it holds, however awkwardly, gives the same answer and state as a
// plain seekable one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/harness.hpp"

namespace {

using fuzzhost::Plugin;
using fuzzhost::require;
using fuzzhost::StreamMode;

struct Session {
  Plugin plugin;
  Plugin plain;  // loads the same bytes through a plain stream
  // The states an input lands on: a fresh instance and each factory program.
  std::vector<std::vector<uint8_t>> baselines;

  Session() {
    baselines.push_back(plugin.GetState());
    for (int program = 1; program < 4; ++program) {
      require(plugin.controller->vtbl->setParamNormalized(plugin.controller, 4, program / 3.0) == kVst3ResultOk,
              "program change");
      baselines.push_back(plugin.GetState());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Session s;
  if (size < 2) return 0;
  const StreamMode mode = StreamMode::Decode(data[0], data[1]);
  const std::vector<uint8_t>& baseline = s.baselines[(data[0] >> 6) & 3];
  const uint8_t* state = data + 2;
  const size_t n = size - 2;

  require(s.plugin.SetState(baseline) == kVst3ResultOk, "baseline load");
  const std::vector<uint8_t> before = s.plugin.GetState();
  require(before == baseline, "baseline round trip");

  const tresult r = s.plugin.SetState(state, n, mode);
  require(r == kVst3ResultOk || r == kVst3ResultFalse, "setState answers ok or false");
  const std::vector<uint8_t> after = s.plugin.GetState();
  if (r != kVst3ResultOk) {
    require(after == before, "a refused state changed the saved state");
  } else {
    require(s.plugin.SetState(after) == kVst3ResultOk, "a saved state is refused");
    require(s.plugin.GetState() == after, "a saved state does not load back to itself");
  }

  if (mode.Faithful()) {
    require(s.plain.SetState(baseline) == kVst3ResultOk, "baseline load");
    const tresult plainResult = s.plain.SetState(state, n);
    require(plainResult == r, "the stream's kind changed the answer");
    require(s.plain.GetState() == after, "the stream's kind changed the state");
  }
  return 0;
}
