// A Quiverline instance as the state and parameter tests drive it: the module
// loaded once per test, the instance's three faces, and the host calls they repeat
// (state through host streams, texts in UTF-16 fields).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace marlin::testhost {

inline std::u16string Units(const char16* field, size_t n = 128) {
  size_t len = 0;
  while (len < n && field[len] != 0) ++len;
  return std::u16string(field, field + len);
}

inline std::vector<char16> Field(const std::u16string& text) {
  std::vector<char16> out(128, 0);
  for (size_t i = 0; i < text.size() && i < 127; ++i) out[i] = text[i];
  return out;
}

class QuiverlineHost : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = factory.FindClass("Quiverline");
    ASSERT_TRUE(found);
    cid = *found;
    inst = NewInstance();
    ASSERT_TRUE(inst);
  }

  // A created instance that the host has initialised, as every host does before
  // it uses one.
  Instance NewInstance() const {
    Instance i = CreateInstance(factory, cid);
    if (i) {
      EXPECT_EQ(i.component->vtbl->initialize(i.component.get(), nullptr), kVst3ResultOk);
    }
    return i;
  }

  // IComponent::getState into a fresh host stream; empty when it failed.
  static std::vector<uint8_t> GetState(const Instance& i) {
    auto s = MakeHost<HostStream>();
    Vst3IComponent* c = i.component.get();
    if (c->vtbl->getState(c, s->Stream()) != kVst3ResultOk) return {};
    return s->Bytes();
  }
  std::vector<uint8_t> GetState() const { return GetState(inst); }

  // IComponent::setState from a host stream over the bytes.
  static tresult SetState(const Instance& i, std::vector<uint8_t> bytes) {
    auto s = MakeHost<HostStream>(std::move(bytes));
    Vst3IComponent* c = i.component.get();
    return c->vtbl->setState(c, s->Stream());
  }
  tresult SetState(std::vector<uint8_t> bytes) const { return SetState(inst, std::move(bytes)); }

  tresult SetParam(ParamID id, double value) const {
    Vst3IEditController* ec = inst.controller.get();
    return ec->vtbl->setParamNormalized(ec, id, value);
  }
  double Param(ParamID id) const {
    Vst3IEditController* ec = inst.controller.get();
    return ec->vtbl->getParamNormalized(ec, id);
  }
  // getParamStringByValue as UTF-16; "<refused>" when the call fails.
  std::u16string Text(ParamID id, double value) const {
    Vst3IEditController* ec = inst.controller.get();
    String128 text;
    std::memset(text, 0xAB, sizeof text);
    if (ec->vtbl->getParamStringByValue(ec, id, value, text) != kVst3ResultOk) return u"<refused>";
    return Units(text);
  }

  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  ClassID cid{};
  Instance inst;
};

}  // namespace marlin::testhost
