// The module's entry points and plug-in factory, through dlopen and the method
// tables only.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "host/host.hpp"

namespace marlin::testhost {
namespace {

// "com.hollowmere.quiverline": MD5 139EF8B512AB51CE65D474376F7C0F9B (coreutils md5sum),
// with byte 6 = (0x51 & 0x0F) | 0x40 and byte 8 = (0x65 & 0x3F) | 0x80. Projects that
// hosts saved hold this value, so it must never change.
const ClassID kQuiverlineCID = {'\x13', '\x9E', '\xF8', '\xB5', '\x12', '\xAB', '\x41', '\xCE',
                                '\xA5', '\xD4', '\x74', '\x37', '\x6F', '\x7C', '\x0F', '\x9B'};

// The whole field: the text, then zeros up to the capacity.
template <size_t N>
std::string Field(const char (&field)[N]) {
  return std::string(field, N);
}
std::string Padded(const std::string& text, size_t capacity) { return text + std::string(capacity - text.size(), '\0'); }

TEST(ModuleEntry, EntryAndExitAnswerTrueInAnyOrder) {
  Module module(QUIVERLINE_BUNDLE);
  EXPECT_TRUE(module.ModuleExit());
  EXPECT_TRUE(module.ModuleEntry());
  EXPECT_TRUE(module.ModuleEntry());
  EXPECT_TRUE(module.ModuleExit());
}

TEST(GetPluginFactory, SharesOneObjectUntilItsLastRelease) {
  Module module(QUIVERLINE_BUNDLE);
  Vst3IPluginFactory* first = module.GetPluginFactory();
  Vst3IPluginFactory* second = module.GetPluginFactory();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(RefCount(first), 2u);

  EXPECT_EQ(Release(first), 1u);
  EXPECT_EQ(Release(second), 0u);

  // The next call cannot hand out the freed object: a fresh one starts at 1.
  Vst3IPluginFactory* fresh = module.GetPluginFactory();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(RefCount(fresh), 1u);
  EXPECT_EQ(fresh->vtbl->countClasses(fresh), 1);
  EXPECT_EQ(Release(fresh), 0u);
}

TEST(GetPluginFactory, ModuleExitLeavesAHeldFactoryWorking) {
  Module module(QUIVERLINE_BUNDLE);
  Factory factory(module);
  EXPECT_TRUE(module.ModuleExit());
  EXPECT_EQ(factory.CountClasses(), 1);
  EXPECT_EQ(RefCount(factory.get()), 1u);
}

class QuiverlineFactory : public ::testing::Test {
 protected:
  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
};

TEST_F(QuiverlineFactory, AnswersOnlyItsOwnInterfaces) {
  struct Case {
    const char* name;
    const char* iid;
    bool offered;
  };
  const Case cases[] = {
      {"FUnknown", Vst3IID_FUnknown, true},
      {"IPluginFactory", Vst3IID_IPluginFactory, true},
      {"IPluginFactory2", Vst3IID_IPluginFactory2, false},
      {"IPluginFactory3", Vst3IID_IPluginFactory3, false},
      {"IComponent", Vst3IID_IComponent, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* obj = &obj;  // must be overwritten either way
    tresult r = Query(factory.get(), c.iid, &obj);
    if (c.offered) {
      EXPECT_EQ(r, kVst3ResultOk);
      EXPECT_EQ(obj, factory.get());
      EXPECT_EQ(RefCount(factory.get()), 2u);
      Release(obj);
    } else {
      EXPECT_EQ(r, kVst3NoInterface);
      EXPECT_EQ(obj, nullptr);
      EXPECT_EQ(RefCount(factory.get()), 1u);
    }
  }
}

TEST_F(QuiverlineFactory, ReportsItsMakerWithEmptyAddresses) {
  Vst3PFactoryInfo info;
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_EQ(factory->vtbl->getFactoryInfo(factory.get(), &info), kVst3ResultOk);
  EXPECT_EQ(Field(info.vendor), Padded("Hollowmere", sizeof info.vendor));
  EXPECT_EQ(Field(info.url), Padded("", sizeof info.url));
  EXPECT_EQ(Field(info.email), Padded("", sizeof info.email));
  EXPECT_EQ(info.flags, kVst3Unicode);
}

TEST_F(QuiverlineFactory, ListsTheOneQuiverlineClass) {
  ASSERT_EQ(factory.CountClasses(), 1);
  Vst3PClassInfo info;
  std::memset(&info, 0xAB, sizeof info);
  ASSERT_EQ(factory->vtbl->getClassInfo(factory.get(), 0, &info), kVst3ResultOk);

  EXPECT_EQ(Hex(info.cid), Hex(kQuiverlineCID.data()));
  // RFC 4122: version 4 in the high nibble of byte 6, variant bits 10 at the top of byte 8.
  EXPECT_EQ(static_cast<unsigned char>(info.cid[6]) & 0xF0, 0x40);
  EXPECT_EQ(static_cast<unsigned char>(info.cid[8]) & 0xC0, 0x80);
  EXPECT_EQ(info.cardinality, 2147483647);
  EXPECT_EQ(Field(info.category), Padded("Audio Module Class", sizeof info.category));
  EXPECT_EQ(Field(info.name), Padded("Quiverline", sizeof info.name));
}

// Nothing pins the module in memory, so dlclose unloads it and the second load
// runs its start-up and registration afresh.
TEST(QuiverlineClassID, IsTheSameOnEveryLoad) {
  ClassID first{};
  {
    Module module(QUIVERLINE_BUNDLE);
    auto info = Factory(module).ClassInfo(0);
    ASSERT_TRUE(info);
    first = ClassIDOf(*info);
  }
  Module again(QUIVERLINE_BUNDLE);
  auto info = Factory(again).ClassInfo(0);
  ASSERT_TRUE(info);
  EXPECT_EQ(Hex(info->cid), Hex(first.data()));
}

TEST_F(QuiverlineFactory, ClassInfoOutsideTheListAnswersFalseWithTheRecordZeroed) {
  for (int32_t index : {1, -1, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    Vst3PClassInfo info;
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(factory->vtbl->getClassInfo(factory.get(), index, &info), kVst3ResultFalse);
    Vst3PClassInfo zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
  }
  EXPECT_EQ(factory->vtbl->getClassInfo(factory.get(), 0, nullptr), kVst3InvalidArgument);
}

TEST_F(QuiverlineFactory, CreateInstanceRefusesUnknownClassesAndNullArguments) {
  void* obj = &obj;
  ClassID unknown;
  unknown.fill('\x11');
  EXPECT_EQ(factory->vtbl->createInstance(factory.get(), unknown.data(), Vst3IID_IComponent, &obj), kVst3NoInterface);
  EXPECT_EQ(obj, nullptr);

  // The class ID of an interface is not a class ID either.
  obj = &obj;
  EXPECT_EQ(factory->vtbl->createInstance(factory.get(), Vst3IID_IComponent, Vst3IID_IComponent, &obj),
            kVst3NoInterface);
  EXPECT_EQ(obj, nullptr);

  EXPECT_EQ(factory->vtbl->createInstance(factory.get(), kQuiverlineCID.data(), Vst3IID_IComponent, nullptr),
            kVst3InvalidArgument);
  obj = &obj;
  EXPECT_EQ(factory->vtbl->createInstance(factory.get(), nullptr, Vst3IID_IComponent, &obj), kVst3InvalidArgument);
  EXPECT_EQ(obj, nullptr);
  obj = &obj;
  EXPECT_EQ(factory->vtbl->createInstance(factory.get(), kQuiverlineCID.data(), nullptr, &obj), kVst3InvalidArgument);
  EXPECT_EQ(obj, nullptr);
}

TEST_F(QuiverlineFactory, CreateInstanceHandsOverTheOnlyReference) {
  const struct {
    const char* name;
    const char* iid;
  } faces[] = {
      {"FUnknown", Vst3IID_FUnknown},
      {"IComponent", Vst3IID_IComponent},
      {"IAudioProcessor", Vst3IID_IAudioProcessor},
      {"IEditController", Vst3IID_IEditController},
  };
  for (const auto& face : faces) {
    SCOPED_TRACE(face.name);
    void* obj = nullptr;
    ASSERT_EQ(factory->vtbl->createInstance(factory.get(), kQuiverlineCID.data(), face.iid, &obj), kVst3ResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(RefCount(obj), 1u);
    // The object answers the interface it was created for with the same face.
    void* again = nullptr;
    ASSERT_EQ(Query(obj, face.iid, &again), kVst3ResultOk);
    EXPECT_EQ(again, obj);
    Release(again);
    EXPECT_EQ(Release(obj), 0u);
  }
}

}  // namespace
}  // namespace marlin::testhost
