/*
 * Wraps the module's C factory table: lists its classes, finds one by name and creates instances.
 * FindClass turns a name into a class ID, which CreateInstance passes to CreateComponent before
 * querying the other two interfaces from the component. The calls dereference ref_, so they need a
 * Factory that still holds its reference.
 */
#include "host/factory.hpp"

#include <cstring>

namespace marlin::testhost {

ClassID ClassIDOf(const Vst3PClassInfo& info) {
  ClassID cid;
  std::memcpy(cid.data(), info.cid, cid.size());
  return cid;
}

std::string Hex(const void* bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < n; ++i) {
    // High nibble first: byte 0x3F gives "3F". The unsigned view keeps bytes from 0x80 up from
    // becoming negative indexes.
    out += digits[b[i] >> 4];
    out += digits[b[i] & 0x0F];
  }
  return out;
}

Factory::Factory(const Module& module) : ref_(Ref<Vst3IPluginFactory>::Adopt(module.GetPluginFactory())) {}

Vst3PFactoryInfo Factory::Info() const {
  Vst3PFactoryInfo info;
  std::memset(&info, 0, sizeof info);
  ref_->vtbl->getFactoryInfo(ref_.get(), &info);
  return info;
}

int32_t Factory::CountClasses() const { return ref_->vtbl->countClasses(ref_.get()); }

std::optional<Vst3PClassInfo> Factory::ClassInfo(int32_t index) const {
  Vst3PClassInfo info;
  std::memset(&info, 0, sizeof info);
  if (ref_->vtbl->getClassInfo(ref_.get(), index, &info) != kVst3ResultOk) return std::nullopt;
  return info;
}

std::optional<ClassID> Factory::FindClass(std::string_view name) const {
  for (int32_t i = 0, n = CountClasses(); i < n; ++i) {
    auto info = ClassInfo(i);
    // strnlen bounds the read, as a name that fills the array may have no terminator. Refused
    // indexes are skipped.
    if (info && std::string_view(info->name, strnlen(info->name, sizeof info->name)) == name) {
      return ClassIDOf(*info);
    }
  }
  return std::nullopt;
}

Ref<Vst3IComponent> Factory::CreateComponent(const ClassID& cid) const {
  void* obj = nullptr;
  // On refusal obj is not adopted, whatever it holds.
  if (ref_->vtbl->createInstance(ref_.get(), cid.data(), Vst3IID_IComponent, &obj) != kVst3ResultOk) return {};
  return Ref<Vst3IComponent>::Adopt(static_cast<Vst3IComponent*>(obj));
}

Instance CreateInstance(const Factory& factory, const ClassID& cid) {
  Instance inst;
  inst.component = factory.CreateComponent(cid);
  inst.processor = inst.component.Query<Vst3IAudioProcessor>(Vst3IID_IAudioProcessor);
  inst.controller = inst.component.Query<Vst3IEditController>(Vst3IID_IEditController);
  return inst;
}

}  // namespace marlin::testhost
