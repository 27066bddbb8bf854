// The pitch shifter's own block of the state (startup bits, factory grain length and
// the program bank chunk), loaded straight into the processor.
//
// Invariants: a refused block changes nothing the processor saves; an accepted one
// saves a block that loads back into another processor to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/harness.hpp"
#include "pkg/framework/state/io.hpp"
#include "pkg/framework/plugin/programs.hpp"
#include "plugins/pitch/quiverline/processor.hpp"

namespace {

using fuzzhost::require;
namespace state = marlin::framework::state;

struct Shifter {
  std::unique_ptr<quiverline::processor> p = quiverline::newProcessor();
  std::unique_ptr<marlin::framework::plugin::FactoryProgramRules> programs;

  Shifter() {
    auto built = marlin::framework::plugin::NewFactoryProgramRules(*p, p->GetParameters());
    require(!built.err, "factory programs");
    programs = std::move(built.value);
    require(!p->Initialize(44100, 512), "initialize");
  }

  std::vector<uint8_t> Save() {
    state::BufferWriter out;
    require(!p->SaveCustomState(out), "save");
    return out.Take();
  }
  bool Load(const uint8_t* data, size_t size) {
    state::BytesReader in(std::span<const uint8_t>(data, size));
    return !p->LoadCustomState(in);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Shifter a;
  static Shifter b;
  static const std::vector<uint8_t> fresh = a.Save();

  require(a.Load(fresh.data(), fresh.size()), "baseline load");
  const std::vector<uint8_t> before = a.Save();
  require(before == fresh, "baseline round trip");

  if (!a.Load(data, size)) {
    require(a.Save() == before, "a refused block changed the processor");
    return 0;
  }
  const std::vector<uint8_t> saved = a.Save();
  require(b.Load(saved.data(), saved.size()), "a saved block is refused");
  require(b.Save() == saved, "a saved block does not load back to itself");
  return 0;
}
