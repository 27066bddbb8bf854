// The bundle writer's refusals: a description the .ttl files cannot express stops the
// build with the reason and writes nothing. (What it writes for Quiverline is read
// back through lilv by bundle_test.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lv2/bundle.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/registry.hpp"

namespace {

namespace fw = marlin::framework;

// A processor with the parameters given and nothing else.
class paramsOnly final : public fw::plugin::Processor {
 public:
  explicit paramsOnly(const std::vector<std::shared_ptr<fw::param::Parameter>>& params) {
    // An Error tests true when it holds one, so EXPECT_FALSE means the parameter was accepted.
    // registry_ is made by its member initialiser before this body runs.
    for (const auto& p : params) EXPECT_FALSE(registry_->Add(p));
  }
  std::shared_ptr<fw::bus::Configuration> GetBuses() override { return nullptr; }
  int32_t GetLatencySamples() override { return 0; }
  std::shared_ptr<fw::param::Registry> GetParameters() override { return registry_; }
  int32_t GetTailSamples() override { return 0; }
  marlin::errors::Error Initialize(double, int32_t) override { return {}; }
  void ProcessAudio(fw::process::Context&) override {}
  marlin::errors::Error SetActive(bool) override { return {}; }

 private:
  std::shared_ptr<fw::param::Registry> registry_ = fw::param::NewRegistry();
};

TEST(bundleWriter, RefusesWhatTheFilesCannotSayAndWritesNothing) {
  struct testCase {
    const char* name;
    std::shared_ptr<fw::param::Parameter> param;
    std::vector<marlin::lv2::ControlPortText> texts;
    const char* version;
    const char* reason;
  };
  // Builds a new parameter on each call, so no two cases share one.
  auto gain = [] { return fw::param::New(1, "Gain").Unit("dB").Range(-60, 6).Build(); };
  // Each row spoils one thing and keeps the rest valid; reason is a fragment the error message
  // must contain. In "steps off the integers" the spacing is a whole 1, (3.5 - 0.5) / 3, but the
  // values are 0.5, 1.5, 2.5 and 3.5. The row with fewer texts gives none for the one control
  // port.
  const testCase cases[] = {
      {"unit without an LV2 name",
       fw::param::New(1, "Length").Unit("furlongs").Range(0, 1).Build(),
       {{"length"}},
       "1.0.0",
       "no LV2 unit for \"furlongs\""},
      {"steps off the integers",
       fw::param::New(1, "Half").Range(0.5, 3.5).Steps(3).Build(),
       {{"half"}},
       "1.0.0",
       "off the integers"},
      {"symbol with a space", gain(), {{"my gain"}}, "1.0.0", "is no LV2 symbol"},
      {"symbol with a leading digit", gain(), {{"2gain"}}, "1.0.0", "is no LV2 symbol"},
      {"symbol of an audio port", gain(), {{"in_l"}}, "1.0.0", "two ports are called \"in_l\""},
      {"fewer texts than ports", gain(), {}, "1.0.0", "port texts do not match"},
      {"version without minor", gain(), {{"gain"}}, "1", "is not major.minor.patch"},
  };
  const auto dir = std::filesystem::path(::testing::TempDir()) / "bundle_writer_test";
  for (const testCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A directory left by an earlier case or run would make the check that nothing was written
    // fail.
    std::filesystem::remove_all(dir);
    auto param = c.param;
    // The factory holds the parameter by shared pointer and hands it to each processor it makes.
    // The control port list {1} is the ID the parameters above are built with. bundle keeps a
    // pointer to plugin, so plugin must outlive it.
    marlin::lv2::PluginDescription plugin{
        "urn:example:writer", [param] { return std::make_unique<paramsOnly>(std::vector{param}); }, {1}, {}, "", ""};
    marlin::lv2::BundleDescription bundle{
        &plugin, {"id", "Writer", c.version, "Maker", ""}, "urn:example:class", nullptr, nullptr, c.texts, {}};
    auto err = marlin::lv2::WriteBundleData(bundle, {"a.so", "", "a.ttl", "presets.ttl"}, dir);
    ASSERT_TRUE(err);
    EXPECT_NE(err.Message().find(c.reason), std::string::npos) << err.Message();
    // Not even the directory may exist, so the writer has to finish its checks before it creates
    // anything.
    EXPECT_FALSE(std::filesystem::exists(dir));
  }

  // The same description with a good symbol is written.
  auto param = gain();
  // This case shows that the refusals above come from the spoiled part and not from something all
  // these descriptions have in common.
  marlin::lv2::PluginDescription plugin{
      "urn:example:writer", [param] { return std::make_unique<paramsOnly>(std::vector{param}); }, {1}, {}, "", ""};
  marlin::lv2::BundleDescription bundle{
      &plugin, {"id", "Writer", "1.0.0", "Maker", ""}, "urn:example:class", nullptr, nullptr, {{"gain"}}, {}};
  ASSERT_FALSE(marlin::lv2::WriteBundleData(bundle, {"a.so", "", "a.ttl", "presets.ttl"}, dir));
  // manifest.ttl is not among the names passed in; the writer adds it itself.
  for (const char* file : {"manifest.ttl", "a.ttl", "presets.ttl"}) EXPECT_TRUE(std::filesystem::exists(dir / file));
  std::filesystem::remove_all(dir);
}

// Letters become lower case, each run of other characters between words becomes one dash, and none
// is left at either end: "  Big -- Room! 2 " gives big-room-2. A capital inside a word starts no
// new part, so WishyWoshy stays whole.
TEST(bundleWriter, PresetURIsAreTheProgramNamesInLowerCaseWithDashes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Soft Flange", "urn:p#preset-soft-flange"},
      {"WishyWoshy", "urn:p#preset-wishywoshy"},
      {"  Big -- Room! 2 ", "urn:p#preset-big-room-2"},
  };
  for (const auto& [name, uri] : cases) EXPECT_EQ(marlin::lv2::PresetURI("urn:p", name), uri) << name;
}

}  // namespace
