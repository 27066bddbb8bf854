// The bundle's Contents/Resources/moduleinfo.json against what the module's factory
// answers through its exports. Hosts list the plug-in from the file without loading
// the library and treat any difference from the factory as an invalid module, so
// every field must match and the file may hold nothing the factory does not say.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "host/host.hpp"

namespace marlin::testhost {
namespace {

using nlohmann::json;

std::set<std::string> keys(const json& object) {
  std::set<std::string> out;
  for (const auto& [key, value] : object.items()) out.insert(key);
  return out;
}

template <size_t N>
std::string text(const char (&field)[N]) {
  return FieldText(field, N);
}

TEST(ModuleInfo, EveryFieldIsWhatTheFactoryAnswers) {
  std::ifstream file(QUIVERLINE_BUNDLE "/Contents/Resources/moduleinfo.json");
  ASSERT_TRUE(file) << "the bundle carries no moduleinfo.json";
  const json info = json::parse(file);  // strict JSON: a syntax error throws and fails the test

  Module module(QUIVERLINE_BUNDLE);
  Factory factory(module);
  const Vst3PFactoryInfo factoryInfo = factory.Info();

  EXPECT_EQ(keys(info), (std::set<std::string>{"Name", "Version", "Factory Info", "Classes"}));
  EXPECT_EQ(info.at("Name"), "Quiverline");
  EXPECT_EQ(info.at("Version"), QUIVERLINE_VERSION);

  const json& fi = info.at("Factory Info");
  EXPECT_EQ(keys(fi), (std::set<std::string>{"Vendor", "URL", "E-Mail", "Flags"}));
  EXPECT_EQ(fi.at("Vendor"), text(factoryInfo.vendor));
  EXPECT_EQ(fi.at("URL"), text(factoryInfo.url));
  EXPECT_EQ(fi.at("E-Mail"), text(factoryInfo.email));
  const json& flags = fi.at("Flags");
  EXPECT_EQ(keys(flags), (std::set<std::string>{"Unicode", "Classes Discardable", "Component Non Discardable"}));
  EXPECT_EQ(flags.at("Unicode"), (factoryInfo.flags & kVst3Unicode) != 0);
  EXPECT_EQ(flags.at("Classes Discardable"), (factoryInfo.flags & kVst3ClassesDiscardable) != 0);
  EXPECT_EQ(flags.at("Component Non Discardable"), (factoryInfo.flags & kVst3ComponentNonDiscardable) != 0);
  EXPECT_EQ(factoryInfo.flags & ~(kVst3Unicode | kVst3ClassesDiscardable | kVst3ComponentNonDiscardable), 0)
      << "a factory flag the file cannot show";

  // The factory offers only the basic class information, so version, sub-categories
  // and SDK version are empty, the class flags 0, and the class vendor is the
  // factory's.
  void* richer = nullptr;
  EXPECT_EQ(Query(factory.get(), Vst3IID_IPluginFactory2, &richer), kVst3NoInterface);
  const json& classes = info.at("Classes");
  ASSERT_TRUE(classes.is_array());
  ASSERT_EQ(classes.size(), static_cast<size_t>(factory.CountClasses()));
  for (int32_t i = 0; i < factory.CountClasses(); ++i) {
    SCOPED_TRACE(i);
    auto ci = factory.ClassInfo(i);
    ASSERT_TRUE(ci);
    const json& c = classes.at(static_cast<size_t>(i));
    EXPECT_EQ(keys(c), (std::set<std::string>{"CID", "Category", "Name", "Vendor", "Version", "SDKVersion",
                                              "Sub Categories", "Class Flags", "Cardinality"}));
    EXPECT_EQ(c.at("CID"), Hex(ci->cid));
    EXPECT_EQ(c.at("Category"), text(ci->category));
    EXPECT_EQ(c.at("Name"), text(ci->name));
    EXPECT_EQ(c.at("Vendor"), text(factoryInfo.vendor));
    EXPECT_EQ(c.at("Version"), "");
    EXPECT_EQ(c.at("SDKVersion"), "");
    EXPECT_EQ(c.at("Sub Categories"), json::array());
    EXPECT_EQ(c.at("Class Flags"), 0);
    EXPECT_EQ(c.at("Cardinality"), ci->cardinality);
  }
}

}  // namespace
}  // namespace marlin::testhost
