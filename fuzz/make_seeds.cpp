// Writes the fuzz targets' seed corpus: the states of a fresh instance and of the
// four factory programs, their truncations, and hand-damaged ones.
//   make_seeds <corpus directory>    (writes <dir>/<target>/<name>)
// The corpus in the repository was made with it; run it again after a change of
// the state format.
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Offsets in a saved state: 5 parameters, then the custom block.
constexpr size_t kVersionAt = 6;
// The count takes four bytes, so the entries start at 14. Each has a four-byte ID and an
// eight-byte value, so five of them end at 14 + 5 * 12 = 74, where the marker sits.
constexpr size_t kCountAt = 10;
constexpr size_t kMarkerAt = 74;
constexpr size_t kLengthAt = 78;
constexpr size_t kCustomAt = 86;
// One startup byte and the eight-byte grain length come before the bank chunk.
constexpr size_t kBankInCustom = 9;

// Stores the lowest byte first whatever the machine's own order: 350 becomes 5E 01 00 00. The
// bytes must already exist, since nothing is resized or range-checked here.
void setU32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void setU64(Bytes& b, size_t at, uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// Copies the bit pattern rather than converting the number, so a NaN can be stored too.
void setF64(Bytes& b, size_t at, double v) { setU64(b, at, std::bit_cast<uint64_t>(v)); }

// A file of the same name is replaced, and an empty buffer gives a file of zero bytes.
void write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds a state_load input. StreamMode::Decode takes the seek behaviour from bits 0 and 1, the
// error at the end from bit 2 and the piece size index from bits 3 to 5; bits 6 and 7 pick the
// fuzzer's baseline. A failing byte of 0 lets every read through, otherwise it is the read's index
// plus one.
Bytes withMode(uint8_t mode, uint8_t failing, const Bytes& state) {
  Bytes b = {mode, failing};
  b.insert(b.end(), state.begin(), state.end());
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  fuzzhost::Plugin plugin;

  // Runs parallel to states, which is indexed with the same i below: the fresh state first, then
  // programs 1 to 3.
  const char* names[] = {"fresh", "soft-flange", "hard-flange", "wishywoshy"};
  std::vector<Bytes> states = {plugin.GetState()};
  for (int program = 1; program < 4; ++program) {
    // Four programs spread over [0, 1] lie at 0, 1/3, 2/3 and 1.
    plugin.controller->vtbl->setParamNormalized(plugin.controller, 4, program / 3.0);
    states.push_back(plugin.GetState());
  }
  // Default after an edit and a round trip through another program.
  plugin.controller->vtbl->setParamNormalized(plugin.controller, 0, 0.9);
  plugin.controller->vtbl->setParamNormalized(plugin.controller, 4, 0.0);
  const Bytes edited = plugin.GetState();

  const fs::path stateDir = root / "state_load";
  const fs::path customDir = root / "custom_state";
  const fs::path bankDir = root / "bank";
  for (size_t i = 0; i < states.size(); ++i) {
    const Bytes& s = states[i];
    // State 2 gets mode 0x80, so it lands on the baseline of its own program through a plain
    // stream.
    write(stateDir, names[i], withMode(static_cast<uint8_t>(i << 6), 0, s));
    const Bytes custom(s.begin() + kCustomAt, s.end());
    write(customDir, names[i], custom);
    write(bankDir, names[i], Bytes(custom.begin() + kBankInCustom, custom.end()));
  }
  write(stateDir, "edited", withMode(0, 0, edited));

  // The same state through awkward streams: no seek in pieces of 87, a failing seek
  // with an error at the end, a failing tell with the fifth read failing.
  const Bytes& soft = states[1];
  write(stateDir, "no-seek-87", withMode(1 | (3 << 3), 0, soft));
  write(stateDir, "seek-fails-end-fails", withMode(2 | 4 | (1 << 3), 0, soft));
  // The failing byte 5 decodes to read index 4, counted from zero. The mode also limits reads to 7
  // bytes.
  write(stateDir, "tell-fails-read-4-fails", withMode(3 | (2 << 3), 5, soft));

  // Version 1: no custom length, the payload runs to the end.
  Bytes v1(soft.begin(), soft.begin() + kLengthAt);
  // Going from 78 to 86 drops just the length field; the marker before it stays.
  v1.insert(v1.end(), soft.begin() + kCustomAt, soft.end());
  setU32(v1, kVersionAt, 1);
  write(stateDir, "version-1", withMode(1 | (3 << 3), 0, v1));

  // Over one 4096-byte chunk: entries for parameters the plug-in does not have.
  Bytes padded(soft.begin(), soft.begin() + 14);
  // The entries add 345 * 12 = 4140 bytes, which moves the real ones from offset 14 to 4154.
  for (uint32_t k = 0; k < 345; ++k) {
    Bytes entry(12, 0);
    setU32(entry, 0, 1000 + k);
    setF64(entry, 4, 0.5);
    padded.insert(padded.end(), entry.begin(), entry.end());
  }
  padded.insert(padded.end(), soft.begin() + 14, soft.end());
  // 345 added entries plus the 5 real ones. The count lies before the insertion, so its offset
  // still holds, unlike those from the marker on.
  setU32(padded, kCountAt, 350);
  write(stateDir, "padded", withMode(1, 0, padded));

  // Cuts fall on field borders and just inside them: 26 ends the first entry, 94 lacks the last
  // grain byte, 95 stops before the bank and 258 lacks the final byte.
  for (size_t cut : {0, 5, 6, 10, 14, 26, 74, 78, 86, 94, 95, 99, 258}) {
    write(stateDir, "cut-" + std::to_string(cut), withMode(0, 0, Bytes(soft.begin(), soft.begin() + cut)));
  }
  // Each function overwrites one field and keeps the size. Offset 18 is the first entry's value,
  // after its ID at 14.
  const struct {
    const char* name;
    void (*damage)(Bytes&);
  } damages[] = {
      {"bad-magic", [](Bytes& b) { b[0] = 'X'; }},
      {"version-3", [](Bytes& b) { setU32(b, kVersionAt, 3); }},
      {"version-0", [](Bytes& b) { setU32(b, kVersionAt, 0); }},
      {"count-minus-1", [](Bytes& b) { setU32(b, kCountAt, 0xFFFFFFFFu); }},
      {"count-huge", [](Bytes& b) { setU32(b, kCountAt, 0x7FFFFFFFu); }},
      {"value-nan", [](Bytes& b) { setF64(b, 18, std::numeric_limits<double>::quiet_NaN()); }},
      {"value-1.5", [](Bytes& b) { setF64(b, 18, 1.5); }},
      {"marker-7", [](Bytes& b) { setU32(b, kMarkerAt, 7); }},
      {"marker-0", [](Bytes& b) { setU32(b, kMarkerAt, 0); }},
      {"length-64MiB", [](Bytes& b) { setU64(b, kLengthAt, 67108864); }},
      {"length-over-limit", [](Bytes& b) { setU64(b, kLengthAt, 67108865); }},
      {"length-short", [](Bytes& b) { setU64(b, kLengthAt, 9); }},
      {"startup-8", [](Bytes& b) { b[kCustomAt] = 8; }},
      {"grain-nan", [](Bytes& b) { setF64(b, kCustomAt + 1, std::numeric_limits<double>::quiet_NaN()); }},
      {"bank-magic", [](Bytes& b) { b[kCustomAt + kBankInCustom] = 'Q'; }},
      {"bank-value-over-1", [](Bytes& b) { setF64(b, kCustomAt + kBankInCustom + 4, 1.0000001); }},
  };
  for (const auto& d : damages) {
    // A new copy for each entry keeps the damages from adding up.
    Bytes b = soft;
    d.damage(b);
    write(stateDir, d.name, withMode(0, 0, b));
  }

  const Bytes softCustom(soft.begin() + kCustomAt, soft.end());
  for (size_t cut : {0, 8, 9, 10, 13, 172}) {
    write(customDir, "cut-" + std::to_string(cut), Bytes(softCustom.begin(), softCustom.begin() + cut));
  }
  Bytes longer = softCustom;
  longer.push_back(0);
  write(customDir, "one-more", longer);
  const Bytes softBank(softCustom.begin() + kBankInCustom, softCustom.end());
  // The last cut is one byte short of a whole bank, 4 + 20 * 8 = 164.
  for (size_t cut : {0, 3, 4, 163}) {
    write(bankDir, "cut-" + std::to_string(cut), Bytes(softBank.begin(), softBank.begin() + cut));
  }
  Bytes nanBank = softBank;
  // Seven values follow the four leading bytes, so this hits the eighth.
  setF64(nanBank, 4 + 8 * 7, std::numeric_limits<double>::quiet_NaN());
  write(bankDir, "nan", nanBank);

  const fs::path textDir = root / "param_text";
  const struct {
    uint8_t id;
    const char* text;
  } texts[] = {
      {0, "2"},     {0, "-12.5"},         {1, "1000"},      {1, "0.2"},    {2, "9"},        {2, " 5"},
      {3, "50.00"}, {4, "Soft Flange"},   {4, "wishywoshy"}, {4, "7"},     {0, "inf"},      {0, "-nan"},
      {1, "1e400"}, {1, "-0x1.8p-3"},     {3, ""},           {5, "1"},     {2, "1e-400"},
  };
  int n = 0;
  for (const auto& t : texts) {
    Bytes b = {t.id};
    for (const char* c = t.text; *c; ++c) {
      b.push_back(static_cast<uint8_t>(*c));
      // The high byte of the UTF-16 unit, zero for ASCII: "2" for ID 0 becomes 00 32 00. No
      // terminator is needed, as the fuzzer copies the units into a zeroed field.
      b.push_back(0);
    }
    // Names follow the table's order, so an entry inserted in the middle renames those after it.
    write(textDir, "text-" + std::to_string(n++), b);
  }
  std::printf("seed corpus written to %s\n", root.c_str());
  return 0;
}
