// Failures inside the core stay inside the module: the test module's processors
// fail on purpose and the host sees only the documented result and one log entry.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace marlin::testhost {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class TestPlugins : public ::testing::Test {
 protected:
  ClassID Class(const char* name) {
    auto cid = factory.FindClass(name);
    EXPECT_TRUE(cid) << "no class " << name;
    return cid.value_or(ClassID{});
  }

  Module module{QUIVERLINE_TEST_BUNDLE};
  Factory factory{module};
};

TEST_F(TestPlugins, FailureInSetActiveIsContainedAndLoggedOnce) {
  Instance inst = CreateInstance(factory, Class("Throwing"));
  ASSERT_TRUE(inst);
  Vst3IComponent* c = inst.component.get();

  StderrCapture capture;
  tresult failed = c->vtbl->setActive(c, 1);
  std::string log = capture.Finish();

  EXPECT_EQ(failed, kVst3ResultFalse);
  std::vector<std::string> lines = Lines(log);
  ASSERT_GE(lines.size(), 2u) << log;
  EXPECT_EQ(lines[0], "marlin: panic in CoreComponentSetActive: forced failure");
  EXPECT_EQ(Occurrences(log, "marlin:"), 1) << log;
  // The stack trace follows, one frame a line, and the entry ends with a line feed.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_FALSE(lines[i].empty()) << "line " << i << " of\n" << log;
  EXPECT_EQ(log.back(), '\n');

  // The instance stays registered and the next call reaches it normally.
  StderrCapture quiet;
  EXPECT_EQ(c->vtbl->setActive(c, 1), kVst3ResultOk);
  EXPECT_EQ(c->vtbl->setActive(c, 0), kVst3ResultOk);
  EXPECT_EQ(quiet.Finish(), "");
  EXPECT_EQ(c->vtbl->getBusCount(c, kVst3Audio, kVst3Output), 1);
}

// The "Lifecycle" processor announces its construction and destruction on
// standard error; that is how these tests see an instance come and go.
const std::string kCreated = "marlin-tests: lifecycle processor created\n";
const std::string kDestroyed = "marlin-tests: lifecycle processor destroyed\n";

TEST_F(TestPlugins, FinalReleaseDestroysTheInstance) {
  ClassID cid = Class("Lifecycle");
  StderrCapture capture;
  Instance inst = CreateInstance(factory, cid);
  bool created = static_cast<bool>(inst);
  std::string beforeRelease = capture.Finish();
  StderrCapture atRelease;
  inst = Instance{};
  std::string released = atRelease.Finish();

  ASSERT_TRUE(created);
  EXPECT_EQ(beforeRelease, kCreated);
  EXPECT_EQ(released, kDestroyed);
}

TEST_F(TestPlugins, CreateInstanceForARefusedInterfaceLeavesNoInstanceBehind) {
  ClassID cid = Class("Lifecycle");
  StderrCapture capture;
  void* obj = &obj;
  tresult r = factory->vtbl->createInstance(factory.get(), cid.data(), Vst3IID_IPluginFactory, &obj);
  std::string log = capture.Finish();

  EXPECT_EQ(r, kVst3NoInterface);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(log, kCreated + kDestroyed);
}

}  // namespace
}  // namespace marlin::testhost
