// IEditController::getParamValueByString through the instance's method table: the
// first byte picks the parameter (IDs 0 to 5, 5 being unknown), the rest is the
// host's UTF-16 text, two bytes a unit, at most 128 units as in a String128.
//
// Invariants: an accepted text gives a finite normalised value in [0, 1]; a refused
// one leaves the host's value untouched; parsing changes nothing the instance saves;
// the display text of an accepted value parses again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/harness.hpp"

namespace {

using fuzzhost::Plugin;
using fuzzhost::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Plugin plugin;
  static const std::vector<uint8_t> saved = plugin.GetState();
  if (size < 1) return 0;
  const ParamID id = data[0] % 6;
  String128 text{};
  const size_t units = std::min<size_t>((size - 1) / 2, 128);
  std::memcpy(text, data + 1, units * 2);  // a full field may lack its terminator

  Vst3IEditController* ec = plugin.controller;
  const double untouched = -12345.5;
  double value = untouched;
  const tresult r = ec->vtbl->getParamValueByString(ec, id, text, &value);
  require(r == kVst3ResultOk || r == kVst3ResultFalse, "getParamValueByString answers ok or false");
  if (r == kVst3ResultOk) {
    require(std::isfinite(value) && value >= 0 && value <= 1, "an accepted text gives a value outside [0, 1]");
    String128 shown{};
    require(ec->vtbl->getParamStringByValue(ec, id, value, shown) == kVst3ResultOk, "display text");
    double again = untouched;
    require(ec->vtbl->getParamValueByString(ec, id, shown, &again) == kVst3ResultOk,
            "the display text of a value does not parse");
  } else {
    require(value == untouched, "a refused text wrote the host's value");
  }
  require(plugin.GetState() == saved, "parsing changed the instance");
  return 0;
}
