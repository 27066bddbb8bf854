// Plays a state a host saved: "state_sound LIBRARY BUNDLE STATE_FILE PORTS [SEEN]"
// restores the raw state bytes in one instance of the DSP library, with the seen
// port values the host saved beside them when given (comma separated, in port
// order), and sets the ports (the same way) in both it and a fresh instance; both
// must then play the same samples, and differently from a fresh instance at the
// default ports. Exit 0 when they do.
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kBlock = 512;
constexpr int kBlocks = 64;
// Ports 0 and 1 are the audio inputs and 2 and 3 the outputs, so value i of a port list belongs to
// port 4 + i.
constexpr uint32_t kFirstControl = 4;
// Control values in port order. The length of this array is also the count main demands of the
// PORTS and SEEN lists, so both must change with it.
const float kDefaults[] = {2, 1, 5, 50, 0};

// Ids start at 1 because LV2 keeps 0 for a URI that could not be mapped. The instances share this
// table, so an id the library asked for equals the one retrieve compares with.
std::map<std::string, LV2_URID> uris;
LV2_URID mapURI(LV2_URID_Map_Handle, const char* uri) {
  auto [it, added] = uris.emplace(uri, static_cast<LV2_URID>(uris.size() + 1));
  return it->second;
}
LV2_URID_Map map{nullptr, mapURI};
LV2_Feature mapFeature{LV2_URID__map, &map};
const LV2_Feature* features[] = {&mapFeature, nullptr};
std::vector<uint8_t> stateBytes;
// An atom:Vector of atom:Float body, or empty.
std::vector<uint8_t> seenBody;

// The pointers handed out lead into stateBytes and seenBody. Main fills both before the first play
// and leaves them alone afterwards, so they stay valid during a restore.
const void* retrieve(LV2_State_Handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
  *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  if (key == mapURI(nullptr, "urn:hollowmere:quiverline#state")) {
    *size = stateBytes.size();
    *type = mapURI(nullptr, LV2_ATOM__Chunk);
    return stateBytes.data();
  }
  // Without a SEEN argument the body is empty and the key is answered with null, as for a property
  // the host never stored.
  if (key == mapURI(nullptr, "urn:hollowmere:quiverline#seen-ports") && !seenBody.empty()) {
    *size = seenBody.size();
    *type = mapURI(nullptr, LV2_ATOM__Vector);
    return seenBody.data();
  }
  return nullptr;
}

std::vector<float> parseValues(const char* p) {
  std::vector<float> values;
  while (*p) {
    char* end = nullptr;
    values.push_back(std::strtof(p, &end));
    // Text that is no number leaves end at p. Without this break the loop would never advance.
    if (end == p) break;
    p = *end == ',' ? end + 1 : end;
  }
  return values;
}

// Gives an empty vector when the instance or the state is refused, otherwise 64 * 2 * 512 = 65536
// samples. Each block adds its whole left channel, then its whole right one.
std::vector<float> play(const LV2_Descriptor* d, const char* bundle, bool restore, const std::vector<float>& ports) {
  LV2_Handle h = d->instantiate(d, 48000, bundle, features);
  if (!h) return {};
  // The library keeps pointers into these vectors, so none may be resized once it is connected.
  std::vector<float> controls(ports), in[2], out[2], result;
  float factoryGrain = 0;
  for (uint32_t i = 0; i < controls.size(); ++i) d->connect_port(h, kFirstControl + i, &controls[i]);
  // The output port comes right after the last control: port 9 for five values.
  d->connect_port(h, kFirstControl + static_cast<uint32_t>(controls.size()), &factoryGrain);
  for (int c = 0; c < 2; ++c) {
    in[c].resize(kBlock);
    out[c].resize(kBlock);
    d->connect_port(h, static_cast<uint32_t>(c), in[c].data());
    d->connect_port(h, static_cast<uint32_t>(2 + c), out[c].data());
  }
  // Restoring comes before the first run, so the first block already meets the ports with the
  // saved state in place.
  if (restore) {
    auto* state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
    if (!state || state->restore(h, retrieve, nullptr, 0, features) != LV2_STATE_SUCCESS) {
      d->cleanup(h);
      return {};
    }
  }
  d->activate(h);
  // The count carries on over block edges and starts at 0 in each call, so every run gets the same
  // input and exact comparison is fair.
  uint64_t t = 0;
  for (int b = 0; b < kBlocks; ++b) {
    for (uint32_t i = 0; i < kBlock; ++i, ++t) {
      in[0][i] = static_cast<float>(0.3 * std::sin(0.013 * static_cast<double>(t)));
      in[1][i] = static_cast<float>(0.3 * std::sin(0.021 * static_cast<double>(t)));
    }
    d->run(h, kBlock);
    result.insert(result.end(), out[0].begin(), out[0].end());
    result.insert(result.end(), out[1].begin(), out[1].end());
  }
  d->deactivate(h);
  d->cleanup(h);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "usage: %s LIBRARY BUNDLE STATE_FILE PORTS [SEEN]\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto entry = lib ? reinterpret_cast<LV2_Descriptor_Function>(dlsym(lib, "lv2_descriptor")) : nullptr;
  const LV2_Descriptor* d = entry ? entry(0) : nullptr;
  if (!d) {
    std::fprintf(stderr, "state_sound: cannot load %s\n", argv[1]);
    return 1;
  }
  // A file that cannot be opened reads as no bytes and is caught by the empty check below.
  std::ifstream file(argv[3], std::ios::binary);
  stateBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const std::vector<float> ports = parseValues(argv[4]);
  // The zeros only satisfy the size check when SEEN is not given; they never reach seenBody.
  const std::vector<float> seen = argc == 6 ? parseValues(argv[5]) : std::vector<float>(std::size(kDefaults));
  if (stateBytes.empty() || ports.size() != std::size(kDefaults) || seen.size() != std::size(kDefaults)) {
    std::fprintf(stderr, "state_sound: no state or not %zu port and seen values\n", std::size(kDefaults));
    return 2;
  }
  if (argc == 6) {
    // The body is an 8-byte header, child size and child type, followed by five floats: 28 bytes.
    const LV2_Atom_Vector_Body head{static_cast<uint32_t>(sizeof(float)), mapURI(nullptr, LV2_ATOM__Float)};
    seenBody.resize(sizeof head + seen.size() * sizeof(float));
    std::memcpy(seenBody.data(), &head, sizeof head);
    std::memcpy(seenBody.data() + sizeof head, seen.data(), seen.size() * sizeof(float));
  }
  const auto restored = play(d, argv[2], true, ports);
  const auto fresh = play(d, argv[2], false, ports);
  const auto defaults = play(d, argv[2], false, std::vector<float>(std::begin(kDefaults), std::end(kDefaults)));
  if (restored.empty() || fresh.empty()) {
    std::fprintf(stderr, "state_sound: the library refused the instance or the state\n");
    return 1;
  }
  // PORTS must therefore sound unlike the defaults, or a correct restore fails here too.
  if (restored == defaults) {
    std::fprintf(stderr, "state_sound: the restored state plays as the defaults do\n");
    return 1;
  }
  if (restored != fresh) {
    // No bound is needed: both vectors have the same length and are known to differ. Index 1500
    // lies in block 1 (1500 - 1024 = 476), left channel, frame 476.
    size_t i = 0;
    while (restored[i] == fresh[i]) ++i;
    std::fprintf(stderr, "state_sound: the restored state plays differently from sample %zu on\n", i);
    return 1;
  }
  std::printf("state_sound: the saved state plays as the ports %s do\n", argv[4]);
  return 0;
}
