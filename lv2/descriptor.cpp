#include "lv2/descriptor.hpp"

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "lv2/instance.hpp"

namespace marlin::lv2 {

namespace {

// The C table first, so the pointer the host passes back recovers the description.
struct descriptorRecord {
  LV2_Descriptor table;
  const PluginDescription* description;
};
static_assert(std::is_standard_layout_v<descriptorRecord>);

const PluginDescription* descriptionOf(const LV2_Descriptor* d) {
  return d ? reinterpret_cast<const descriptorRecord*>(d)->description : nullptr;
}

// Every handle the host holds is one of these.
struct handle {
  const PluginDescription* description = nullptr;
  std::unique_ptr<Instance> instance;
  LV2_URID stateKey = 0;
  LV2_URID chunkType = 0;
  LV2_URID seenKey = 0;
  LV2_URID vectorType = 0;
  LV2_URID floatType = 0;
};

Instance* instanceOf(LV2_Handle h) { return h ? static_cast<handle*>(h)->instance.get() : nullptr; }

// Host's instantiation thread.
LV2_Handle instantiate(const LV2_Descriptor* descriptor, double sampleRate, const char* /*bundlePath*/,
                       const LV2_Feature* const* features) noexcept {
  HostFeatures host;
  try {
    host = ReadFeatures(features);
    const PluginDescription* description = descriptionOf(descriptor);
    if (!description) return nullptr;
    auto made = Instance::New(*description, sampleRate, host);
    if (made.err) {
      LogError(host, "instantiate: " + made.err.Message());
      return nullptr;
    }
    auto h = std::make_unique<handle>();
    h->description = description;
    h->instance = std::move(made.value);
    if (host.Map) {
      h->stateKey = host.Map->map(host.Map->handle, description->StateKey);
      h->chunkType = host.Map->map(host.Map->handle, LV2_ATOM__Chunk);
      if (description->SeenPortsKey) {
        h->seenKey = host.Map->map(host.Map->handle, description->SeenPortsKey);
        h->vectorType = host.Map->map(host.Map->handle, LV2_ATOM__Vector);
        h->floatType = host.Map->map(host.Map->handle, LV2_ATOM__Float);
      }
    }
    return h.release();
  } catch (const std::exception& e) {
    LogError(host, std::string("instantiate: ") + e.what());
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Audio thread class. A port the plug-in does not have is ignored.
void connectPort(LV2_Handle h, uint32_t port, void* data) noexcept {
  if (Instance* self = instanceOf(h)) self->ConnectPort(port, data);
}

// Instantiation thread class.
void activate(LV2_Handle h) noexcept {
  try {
    if (Instance* self = instanceOf(h)) self->Activate();
  } catch (...) {
  }
}

// Audio thread.
void run(LV2_Handle h, uint32_t n) noexcept {
  try {
    if (Instance* self = instanceOf(h)) self->Run(n);
  } catch (...) {
  }
}

// Instantiation thread class.
void deactivate(LV2_Handle h) noexcept {
  try {
    if (Instance* self = instanceOf(h)) self->Deactivate();
  } catch (...) {
  }
}

// Instantiation thread class.
void cleanup(LV2_Handle h) noexcept {
  try {
    delete static_cast<handle*>(h);
  } catch (...) {
  }
}

// The seen port values as the body of an atom:Vector of atom:Float, the portable form
// hosts know how to write out and read back.
std::vector<uint8_t> seenVector(const handle& self, const std::vector<float>& seen) {
  const LV2_Atom_Vector_Body head{static_cast<uint32_t>(sizeof(float)), self.floatType};
  std::vector<uint8_t> body(sizeof head + seen.size() * sizeof(float));
  std::memcpy(body.data(), &head, sizeof head);
  if (!seen.empty()) std::memcpy(body.data() + sizeof head, seen.data(), seen.size() * sizeof(float));
  return body;
}

// The floats of an atom:Vector of atom:Float body, or why it is not one.
errors::Result<std::vector<float>> readSeenVector(const handle& self, const void* data, size_t size, uint32_t type) {
  if (type != self.vectorType) return {{}, errors::New("not an atom:Vector")};
  LV2_Atom_Vector_Body head{};
  if (size < sizeof head) return {{}, errors::New("a vector too short for its header")};
  std::memcpy(&head, data, sizeof head);
  if (head.child_type != self.floatType || head.child_size != sizeof(float)) {
    return {{}, errors::New("not a vector of atom:Float")};
  }
  if ((size - sizeof head) % sizeof(float) != 0) return {{}, errors::New("a vector cut inside a value")};
  std::vector<float> seen((size - sizeof head) / sizeof(float));
  if (!seen.empty()) std::memcpy(seen.data(), static_cast<const uint8_t*>(data) + sizeof head, size - sizeof head);
  return {std::move(seen), {}};
}

// Instantiation thread class: the whole state as one chunk property, and the seen port
// values beside it.
LV2_State_Status saveState(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle storeHandle,
                           uint32_t /*flags*/, const LV2_Feature* const* /*features*/) noexcept {
  auto* self = static_cast<handle*>(h);
  if (!self || !self->instance || !store) return LV2_STATE_ERR_UNKNOWN;
  try {
    if (!self->stateKey) {
      LogError(self->instance->Host(), "save state: the host gave no urid:map");
      return LV2_STATE_ERR_NO_FEATURE;
    }
    // The seen values first: a port edit that lands between the two reads then shows
    // in the state and as an edit on reload, rather than as seen and never applied.
    const std::vector<float> seen = self->instance->SeenPorts();
    auto bytes = self->instance->SaveState();
    if (bytes.err) {
      LogError(self->instance->Host(), bytes.err.Message());
      return LV2_STATE_ERR_UNKNOWN;
    }
    const auto status = store(storeHandle, self->stateKey, bytes.value.data(), bytes.value.size(), self->chunkType,
                              LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    if (status != LV2_STATE_SUCCESS || !self->seenKey) return status;
    const std::vector<uint8_t> body = seenVector(*self, seen);
    return store(storeHandle, self->seenKey, body.data(), body.size(), self->vectorType,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  } catch (const std::exception& e) {
    LogError(self->instance->Host(), std::string("save state: ") + e.what());
    return LV2_STATE_ERR_UNKNOWN;
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

// Instantiation thread class. A refused state changes nothing. The seen port values are
// an addition to the state, not part of it: when they are missing or unusable the
// state still loads, with its restored values as the seen ones.
LV2_State_Status restoreState(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle retrieveHandle,
                              uint32_t /*flags*/, const LV2_Feature* const* /*features*/) noexcept {
  auto* self = static_cast<handle*>(h);
  if (!self || !self->instance || !retrieve) return LV2_STATE_ERR_UNKNOWN;
  try {
    if (!self->stateKey) {
      LogError(self->instance->Host(), "restore state: the host gave no urid:map");
      return LV2_STATE_ERR_NO_FEATURE;
    }
    size_t size = 0;
    uint32_t type = 0;
    uint32_t valueFlags = 0;
    const void* data = retrieve(retrieveHandle, self->stateKey, &size, &type, &valueFlags);
    // A preset holds only port values: there is nothing to restore beyond the ports.
    if (!data) return LV2_STATE_SUCCESS;
    if (type != self->chunkType) {
      LogError(self->instance->Host(), "restore state: the Quiverline property is not an atom:Chunk");
      return LV2_STATE_ERR_BAD_TYPE;
    }
    std::vector<float> seen;
    bool haveSeen = false;
    size_t seenSize = 0;
    uint32_t seenType = 0;
    const void* seenData =
        self->seenKey ? retrieve(retrieveHandle, self->seenKey, &seenSize, &seenType, &valueFlags) : nullptr;
    if (seenData) {
      auto read = readSeenVector(*self, seenData, seenSize, seenType);
      errors::Error bad = read.err ? read.err : self->instance->CheckSeenPorts(read.value);
      if (bad) {
        LogError(self->instance->Host(), "restore state: the seen port values are ignored: " + bad.Message());
      } else {
        seen = std::move(read.value);
        haveSeen = true;
      }
    }
    auto err = self->instance->RestoreState(std::span<const uint8_t>(static_cast<const uint8_t*>(data), size),
                                            haveSeen ? std::optional<std::span<const float>>(seen) : std::nullopt);
    if (err) {
      LogError(self->instance->Host(), err.Message());
      return LV2_STATE_ERR_UNKNOWN;
    }
    return LV2_STATE_SUCCESS;
  } catch (const std::exception& e) {
    LogError(self->instance->Host(), std::string("restore state: ") + e.what());
    return LV2_STATE_ERR_UNKNOWN;
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

const LV2_State_Interface stateInterface = {saveState, restoreState};

// Any thread.
const void* extensionData(const char* uri) noexcept {
  if (uri && std::strcmp(uri, LV2_STATE__interface) == 0) return &stateInterface;
  return nullptr;
}

}  // namespace

const LV2_Descriptor* Descriptor(const PluginDescription* description) {
  if (!description || !description->URI) return nullptr;
  // Never destroyed: a host may still hold the table while the library's static
  // objects are torn down.
  static auto* record = new descriptorRecord{
      {description->URI, instantiate, connectPort, activate, run, deactivate, cleanup, extensionData},
      description};
  return &record->table;
}

}  // namespace marlin::lv2
