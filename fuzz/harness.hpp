// What the fuzz targets share: a host that reaches the plug-in only through the
// bridge's entry point and method tables (the core is linked in, so libFuzzer sees
// its coverage), and a host stream that reads in pieces, cannot seek or fails where
// an input tells it to.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bridge/bridge.h"
#include "vst3/vst3.h"

namespace fuzzhost {

// A broken invariant: report it and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

inline void require(bool ok, const char* what) {
  if (!ok) fail(what);
}

// How a stream behaves, packed into one byte of the input.
struct StreamMode {
  bool notSeekable = false;  // seek and tell answer kNotImplemented
  bool seekFails = false;    // seek answers kResultFalse
  bool tellFails = false;    // tell answers kResultFalse
  bool endFails = false;     // a read with nothing left answers kResultFalse instead of 0 bytes
  int32_t piece = -1;        // at most this many bytes per read (-1: as many as asked)
  int32_t failingRead = -1;  // the read with this index answers kResultFalse

  // Whether every read up to the end delivers what the stream holds: then any stream
  // must give the same state as a plain one.
  bool Faithful() const { return !endFails && failingRead < 0; }

  static StreamMode Decode(uint8_t mode, uint8_t failing) {
    static const int32_t pieces[8] = {-1, 1, 7, 87, 100, 1000, 4095, 4096};
    StreamMode m;
    switch (mode & 3) {
      case 1: m.notSeekable = true; break;
      case 2: m.seekFails = true; break;
      case 3: m.tellFails = true; break;
      default: break;
    }
    m.endFails = (mode & 4) != 0;
    m.piece = pieces[(mode >> 3) & 7];
    m.failingRead = failing == 0 ? -1 : failing - 1;
    return m;
  }
};

// An IBStream over borrowed bytes (reading) or its own buffer (writing).
class Stream {
 public:
  explicit Stream(const uint8_t* data = nullptr, size_t size = 0, StreamMode mode = {})
      : data_(data), size_(size), mode_(mode) {}
  Vst3IBStream* get() { return reinterpret_cast<Vst3IBStream*>(&lpVtbl_); }
  const std::vector<uint8_t>& Written() const { return written_; }
  int64_t Position() const { return pos_; }

 private:
  static Stream* of(void* self) { return static_cast<Stream*>(self); }
  static tresult query(void*, const char*, void** obj) {
    *obj = nullptr;
    return kVst3NoInterface;
  }
  static uint32_t ref(void*) { return 1; }
  static tresult read(void* self, void* buffer, int32_t n, int32_t* done) {
    Stream* s = of(self);
    const int32_t index = s->reads_++;
    if (index == s->mode_.failingRead) return kVst3ResultFalse;
    if (n < 0 || (buffer == nullptr && n != 0)) return kVst3InvalidArgument;
    const int64_t left = static_cast<int64_t>(s->size_) - s->pos_;
    if (left <= 0 && n > 0 && s->mode_.endFails) return kVst3ResultFalse;
    int64_t k = left < n ? (left < 0 ? 0 : left) : n;
    if (s->mode_.piece >= 0 && k > s->mode_.piece) k = s->mode_.piece;
    if (k > 0) std::memcpy(buffer, s->data_ + s->pos_, static_cast<size_t>(k));
    s->pos_ += k;
    if (done) *done = static_cast<int32_t>(k);
    return kVst3ResultOk;
  }
  static tresult write(void* self, void* buffer, int32_t n, int32_t* done) {
    Stream* s = of(self);
    if (n < 0 || (buffer == nullptr && n != 0)) return kVst3InvalidArgument;
    const auto* b = static_cast<const uint8_t*>(buffer);
    s->written_.insert(s->written_.end(), b, b + n);
    if (done) *done = n;
    return kVst3ResultOk;
  }
  static tresult seek(void* self, int64_t pos, int32_t mode, int64_t* result) {
    Stream* s = of(self);
    if (s->mode_.notSeekable) return kVst3NotImplemented;
    if (s->mode_.seekFails) return kVst3ResultFalse;
    int64_t base = mode == kVst3IBSeekSet ? 0 : mode == kVst3IBSeekCur ? s->pos_ : static_cast<int64_t>(s->size_);
    if (mode < kVst3IBSeekSet || mode > kVst3IBSeekEnd || base + pos < 0) return kVst3InvalidArgument;
    s->pos_ = base + pos;
    if (result) *result = s->pos_;
    return kVst3ResultOk;
  }
  static tresult tell(void* self, int64_t* pos) {
    Stream* s = of(self);
    if (s->mode_.notSeekable) return kVst3NotImplemented;
    if (s->mode_.tellFails) return kVst3ResultFalse;
    if (!pos) return kVst3InvalidArgument;
    *pos = s->pos_;
    return kVst3ResultOk;
  }
  static constexpr Vst3IBStreamVtbl vtbl_ = {&query, &ref, &ref, &read, &write, &seek, &tell};

  const Vst3IBStreamVtbl* lpVtbl_ = &vtbl_;  // first: the object is its own interface pointer
  const uint8_t* data_;
  size_t size_;
  StreamMode mode_;
  int64_t pos_ = 0;
  int32_t reads_ = 0;
  std::vector<uint8_t> written_;
};

// One Quiverline instance, created and initialised through the factory as a host
// does, kept for the whole run.
class Plugin {
 public:
  Plugin() {
    factory_ = static_cast<Vst3IPluginFactory*>(marlinGetPluginFactory());
    require(factory_ != nullptr, "GetPluginFactory");
    Vst3PClassInfo info{};
    require(factory_->vtbl->getClassInfo(factory_, 0, &info) == kVst3ResultOk, "getClassInfo");
    void* obj = nullptr;
    require(factory_->vtbl->createInstance(factory_, info.cid, Vst3IID_IComponent, &obj) == kVst3ResultOk,
            "createInstance");
    component = static_cast<Vst3IComponent*>(obj);
    require(component->vtbl->queryInterface(component, Vst3IID_IEditController, &obj) == kVst3ResultOk,
            "IEditController");
    controller = static_cast<Vst3IEditController*>(obj);
    require(component->vtbl->initialize(component, nullptr) == kVst3ResultOk, "initialize");
  }
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  std::vector<uint8_t> GetState() {
    Stream out;
    require(component->vtbl->getState(component, out.get()) == kVst3ResultOk, "getState");
    return out.Written();
  }
  tresult SetState(const uint8_t* data, size_t size, StreamMode mode = {}) {
    Stream in(data, size, mode);
    return component->vtbl->setState(component, in.get());
  }
  tresult SetState(const std::vector<uint8_t>& bytes) { return SetState(bytes.data(), bytes.size()); }

  Vst3IComponent* component = nullptr;
  Vst3IEditController* controller = nullptr;

 private:
  Vst3IPluginFactory* factory_ = nullptr;
};

}  // namespace fuzzhost
