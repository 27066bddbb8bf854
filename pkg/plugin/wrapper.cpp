#include "pkg/plugin/wrapper.hpp"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/component.h"
#include "pkg/errors/format.hpp"
#include "pkg/plugin/helpers.hpp"
#include "pkg/plugin/panic.hpp"
#include "pkg/plugin/registration.hpp"
#include "pkg/vst3/errors.hpp"

namespace marlin::plugin {

// ---- registry ---------------------------------------------------------------
//
// The table is an immutable-length array of atomic slots, published through one
// atomic pointer. It grows by doubling into a new array; a retired array stays
// allocated for the life of the process because a lookup may still be reading it,
// and doubling keeps all retired arrays together smaller than the live one.
//
// A lookup announces itself in lookupsInFlight before reading a slot and takes a
// reference on the record only while the record's count is not already zero. The
// thread that drops a record's last reference waits until no lookup is between its
// slot read and that increment before freeing, so a lookup never touches freed memory.

namespace {

struct componentTable {
  explicit componentTable(size_t n) : length(n), slots(new std::atomic<componentWrapper*>[n]) {
    for (size_t i = 0; i < n; ++i) slots[i].store(nullptr, std::memory_order_relaxed);
  }
  size_t length;
  std::unique_ptr<std::atomic<componentWrapper*>[]> slots;
};

std::atomic<componentTable*> table{nullptr};
std::mutex componentsMu;
uint64_t nextID = 1;
std::atomic<int64_t> lookupsInFlight{0};

// Never destroyed, like every table it holds: a host may release its instances from
// its own exit handlers, after the module's static objects were torn down, and the
// lookup and unregistering must still find the table then.
std::vector<std::unique_ptr<componentTable>>& retiredTables() {
  static auto& retired = *new std::vector<std::unique_ptr<componentTable>>();
  return retired;
}

// Called with componentsMu held.
void storeComponent(uint64_t handle, componentWrapper* record) {
  componentTable* cur = table.load(std::memory_order_acquire);
  if (!cur || handle >= cur->length) {
    size_t length = cur ? cur->length : 8;
    while (length <= handle) length *= 2;
    auto grown = std::make_unique<componentTable>(length);
    if (cur) {
      for (size_t i = 0; i < cur->length; ++i) {
        grown->slots[i].store(cur->slots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
      }
    }
    cur = grown.get();
    retiredTables().push_back(std::move(grown));
    table.store(cur, std::memory_order_release);
  }
  cur->slots[handle].store(record, std::memory_order_seq_cst);
}

bool tryRetain(componentWrapper* w) {
  int64_t n = w->refs.load(std::memory_order_seq_cst);
  while (n > 0) {
    if (w->refs.compare_exchange_weak(n, n + 1, std::memory_order_seq_cst)) return true;
  }
  return false;
}

}  // namespace

ComponentRef& ComponentRef::operator=(ComponentRef&& o) noexcept {
  if (this != &o) {
    reset();
    w_ = o.w_;
    o.w_ = nullptr;
  }
  return *this;
}

void ComponentRef::reset() {
  if (w_) {
    releaseWrapper(w_);
    w_ = nullptr;
  }
}

void releaseWrapper(componentWrapper* record) {
  if (record->refs.fetch_sub(1, std::memory_order_seq_cst) != 1) return;
  while (lookupsInFlight.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  delete record;
}

uint64_t registerComponent(componentWrapper* record) {
  std::lock_guard lock(componentsMu);
  uint64_t handle = nextID++;
  record->id = handle;
  storeComponent(handle, record);
  return handle;
}

ComponentRef unregisterComponent(uint64_t handle) {
  std::lock_guard lock(componentsMu);
  componentTable* cur = table.load(std::memory_order_acquire);
  if (!cur || handle == 0 || handle >= cur->length) return {};
  componentWrapper* record = cur->slots[handle].exchange(nullptr, std::memory_order_seq_cst);
  return ComponentRef(record);
}

ComponentRef getComponent(uint64_t handle) {
  if (handle == 0) return {};
  lookupsInFlight.fetch_add(1, std::memory_order_seq_cst);
  componentWrapper* found = nullptr;
  componentTable* cur = table.load(std::memory_order_seq_cst);
  if (cur && handle < cur->length) {
    componentWrapper* w = cur->slots[handle].load(std::memory_order_seq_cst);
    if (w && tryRetain(w)) found = w;
  }
  lookupsInFlight.fetch_sub(1, std::memory_order_seq_cst);
  return ComponentRef(found);
}

// ---- component handler ------------------------------------------------------

void componentWrapper::setComponentHandler(void* handler) {
  if (handler) funknown_addRef(handler);
  void* previous;
  {
    std::unique_lock lock(handlerMu);
    previous = componentHandler;
    componentHandler = handler;
  }
  if (previous) funknown_release(previous);
}

void componentWrapper::releaseComponentHandler() {
  void* previous;
  {
    std::unique_lock lock(handlerMu);
    previous = componentHandler;
    componentHandler = nullptr;
  }
  if (previous) funknown_release(previous);
}

void* componentWrapper::retainComponentHandler() {
  std::shared_lock lock(handlerMu);
  void* h = componentHandler;
  if (h) funknown_addRef(h);
  return h;
}

void componentWrapper::notifyParamBeginEdit(uint32_t paramID) {
  void* h = retainComponentHandler();
  if (!h) return;
  componentHandler_beginEdit(h, paramID);
  funknown_release(h);
}

void componentWrapper::notifyParamPerformEdit(uint32_t paramID, double value) {
  void* h = retainComponentHandler();
  if (!h) return;
  componentHandler_performEdit(h, paramID, value);
  funknown_release(h);
}

void componentWrapper::notifyParamEndEdit(uint32_t paramID) {
  void* h = retainComponentHandler();
  if (!h) return;
  componentHandler_endEdit(h, paramID);
  funknown_release(h);
}

void componentWrapper::notifyLatencyChanged() {
  void* h = retainComponentHandler();
  if (!h) return;
  componentHandler_latencyChanged(h);
  funknown_release(h);
}

void componentWrapper::notifyParamValuesChanged() {
  void* h = retainComponentHandler();
  if (!h) return;
  componentHandler_paramValuesChanged(h);
  funknown_release(h);
}

errors::Error componentWrapper::markEditorDirty() {
  void* h = retainComponentHandler();
  if (!h) return vst3::ErrNotImplemented;
  tresult r = componentHandler_setDirty(h);
  funknown_release(h);
  return r == kVst3ResultOk ? errors::Error{} : vst3::ErrNotImplemented;
}

}  // namespace marlin::plugin

// ---- exported: factory and final release --------------------------------------

using namespace marlin;
using namespace marlin::plugin;

extern "C" void CoreGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags) {
  recoverPanic<int>("CoreGetFactoryInfo", [&] {
    const FactoryInfo& info = GlobalFactoryInfo();
    copyStringToChar8(vendor, 64, info.Vendor);
    copyStringToChar8(url, 256, info.URL);
    copyStringToChar8(email, 128, info.Email);
    *Require(flags, "factory flags") = kVst3Unicode;
    return 0;
  });
}

extern "C" int32_t CoreCountClasses(void) {
  return recoverPanic<int32_t>("CoreCountClasses", [] {
    auto classes = loadFactoryClasses();
    return classes ? static_cast<int32_t>(classes->size()) : 0;
  });
}

extern "C" tresult CoreGetClassInfo(int32_t index, char* cid, int32_t* cardinality, char* category, char* name) {
  return recoverPanicResult("CoreGetClassInfo", [&]() -> tresult {
    auto classes = loadFactoryClasses();
    if (!classes || index < 0 || static_cast<size_t>(index) >= classes->size()) return kVst3ResultFalse;
    const factoryClass& c = (*classes)[static_cast<size_t>(index)];
    std::memcpy(Require(cid, "class ID"), c.cid.data(), c.cid.size());
    *Require(cardinality, "cardinality") = kVst3ManyInstances;
    copyStringToChar8(category, 32, VST3_CATEGORY_AUDIO_MODULE);
    copyStringToChar8(name, 64, c.name);
    return kVst3ResultOk;
  });
}

namespace {

void* createInstance(const char* cid) {
  if (!cid) return nullptr;
  auto classes = loadFactoryClasses();
  if (!classes) return nullptr;
  framework::plugin::ClassID wanted;
  std::memcpy(wanted.data(), cid, wanted.size());
  const factoryClass* match = nullptr;
  for (const auto& c : *classes) {
    if (c.cid == wanted) {
      match = &c;
      break;
    }
  }
  if (!match) return nullptr;

  auto processor = match->plugin->CreateProcessor();
  if (!processor) return nullptr;
  auto impl = std::make_unique<componentImpl>(std::move(processor));
  if (auto err = impl->attachFactoryPrograms()) {
    std::string line = errors::Format("marlin: %v\n", {err});
    std::fwrite(line.data(), 1, line.size(), stderr);
    return nullptr;
  }
  auto* record = new componentWrapper;
  record->component = std::move(impl);
  record->plugin = match->plugin;
  if (auto* latency = framework::plugin::As<framework::plugin::LatencyChangeProcessor>(
          &record->component->Processor())) {
    // The notifier runs while the instance lives; the record outlives its processor.
    latency->SetLatencyChangeNotifier([record] { record->notifyLatencyChanged(); });
  }
  record->component->SetWrapper(record);
  uint64_t handle = registerComponent(record);
  void* object = createComponent(static_cast<uintptr_t>(handle));
  if (!object) {
    unregisterComponent(handle);  // drops the registry's reference and frees the record
    return nullptr;
  }
  record->handle = object;
  return object;
}

}  // namespace

extern "C" void* CoreCreateInstance(const char* cid) {
  return recoverPanic<void*>("CoreCreateInstance", [&] { return createInstance(cid); });
}

extern "C" void CoreReleaseComponent(uint64_t handle) {
  recoverPanic<int>("CoreReleaseComponent", [&] {
    if (handle == 0) return 0;
    ComponentRef record = unregisterComponent(handle);
    if (!record) return 0;
    struct releaseHandler {
      componentWrapper& w;
      ~releaseHandler() { w.releaseComponentHandler(); }
    } dropHandlerAfterTerminate{*record};
    if (auto err = record.impl().Terminate()) {
      std::string line = errors::Format("marlin: terminate component on final release: %v\n", {err});
      std::fwrite(line.data(), 1, line.size(), stderr);
    }
    return 0;
  });
}
