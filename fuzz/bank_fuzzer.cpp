// The program bank chunk loaded into a bank of five controls and four programs.
//
// Invariants: a refused chunk leaves the saved chunk as it was; an accepted
// non-empty chunk is saved back bit for bit; an empty one changes nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/harness.hpp"
#include "internal/programbank/bank.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/state/io.hpp"

namespace {

using fuzzhost::require;
namespace param = marlin::framework::param;
namespace state = marlin::framework::state;

struct Bench {
  std::vector<std::shared_ptr<param::Parameter>> controls;
  std::unique_ptr<marlin::programbank::Bank> bank;

  Bench() {
    std::vector<param::Parameter*> raw;
    for (uint32_t id = 0; id < 5; ++id) {
      controls.push_back(param::New(id, "control").Range(0, 1).Build());
      raw.push_back(controls.back().get());
    }
    bank = marlin::programbank::Bank::New(raw, 4, [](int32_t p, int32_t c) { return (p * 5 + c) / 20.0; });
  }

  std::vector<uint8_t> Save() {
    state::BufferWriter out;
    require(!bank->Save(out), "save");
    return out.Take();
  }
  bool Load(const uint8_t* data, size_t size) {
    state::BytesReader in(std::span<const uint8_t>(data, size));
    return !bank->Load(in);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Bench b;
  static const std::vector<uint8_t> initial = b.Save();

  require(b.Load(initial.data(), initial.size()), "baseline load");
  if (!b.Load(data, size)) {
    require(b.Save() == initial, "a refused chunk changed the bank");
    return 0;
  }
  const std::vector<uint8_t> saved = b.Save();
  if (size == 0) {
    require(saved == initial, "an empty chunk changed the bank");
  } else {
    require(saved == std::vector<uint8_t>(data, data + size), "an accepted chunk is not saved back bit for bit");
  }
  return 0;
}
