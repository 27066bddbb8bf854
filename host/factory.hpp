// The module's plug-in factory and the instances it creates, as a host sees them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/module.hpp"
#include "host/ref.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

using ClassID = std::array<char, 16>;

ClassID ClassIDOf(const Vst3PClassInfo& info);
// 32 upper-case hexadecimal digits, for failure messages.
std::string Hex(const void* bytes, size_t n = 16);

class Factory {
 public:
  // GetPluginFactory on the module; the Factory holds that reference.
  explicit Factory(const Module& module);

  Vst3IPluginFactory* get() const { return ref_.get(); }
  Vst3IPluginFactory* operator->() const { return ref_.get(); }
  explicit operator bool() const { return static_cast<bool>(ref_); }
  // Releases the reference now; returns the factory's new count.
  uint32_t Reset() { return ref_.reset(); }

  // getFactoryInfo into a zero-filled record.
  Vst3PFactoryInfo Info() const;
  int32_t CountClasses() const;
  // getClassInfo(index); empty unless it answered kResultOk.
  std::optional<Vst3PClassInfo> ClassInfo(int32_t index) const;
  // The class ID of the first class with this name.
  std::optional<ClassID> FindClass(std::string_view name) const;

  // createInstance(cid, IComponent); empty when the factory refuses.
  Ref<Vst3IComponent> CreateComponent(const ClassID& cid) const;

 private:
  Ref<Vst3IPluginFactory> ref_;
};

// One plug-in instance with the three faces a host always uses. Each member holds
// its own reference, so an instance costs the object a count of 3.
struct Instance {
  Ref<Vst3IComponent> component;
  Ref<Vst3IAudioProcessor> processor;
  Ref<Vst3IEditController> controller;

  explicit operator bool() const { return component && processor && controller; }
};

// Creates an instance of the class and queries its processor and controller faces;
// members stay empty where the plug-in refused.
Instance CreateInstance(const Factory& factory, const ClassID& cid);

}  // namespace marlin::testhost
