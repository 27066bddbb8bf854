// Class registration and the class ID derivation. A successful registration would
// publish a class list for the whole test program, so only failing registrations
// run here; each must leave nothing published. Successful registration is seen
// through the built modules in the host-level tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pkg/plugin/product.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/plugin/registration.hpp"

namespace marlin::plugin {
namespace {

using framework::plugin::Info;
using framework::plugin::Plugin;

// Only the ID differs between instances, as it is what the emptiness and duplicate checks look at.
// CreateProcessor may return null because no test here goes on to create an instance.
class fakePlugin : public Plugin {
 public:
  explicit fakePlugin(std::string id) : id_(std::move(id)) {}
  std::unique_ptr<framework::plugin::Processor> CreateProcessor() override { return nullptr; }
  Info GetInfo() override {
    ++infoCalls;
    return {id_, "Fake", "1.0.0", "Vendor", "Fx"};
  }
  // Public so that a test can read, after a registration, how often this one entry was asked for
  // its Info.
  int infoCalls = 0;

 private:
  std::string id_;
};

std::shared_ptr<fakePlugin> P(std::string id) { return std::make_shared<fakePlugin>(std::move(id)); }

// Each case ends with the entry that fails, and the number in the message is that entry's
// zero-based position. For a duplicate it is the later of the two: with a"b, y, a"b the message
// names class 2. The ID is quoted with its own quotation marks escaped.
TEST(RegisterClasses, FailuresNameTheEntryAndPublishNothing) {
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<Plugin>> plugins;
    std::string message;
  };
  const Case cases[] = {
      {"empty list", {}, "register classes: at least one plugin is required"},
      {"missing plug-in", {nullptr}, "register class 0: plugin is nil"},
      {"missing after a valid one", {P("a"), nullptr}, "register class 1: plugin is nil"},
      {"empty ID", {P("")}, "register class 0: plugin ID cannot be empty"},
      {"empty ID after a valid one", {P("a"), P("")}, "register class 1: plugin ID cannot be empty"},
      {"duplicate", {P("x"), P("x")}, "register class 1: duplicate class ID for \"x\""},
      {"duplicate quoted with escapes", {P("a\"b"), P("y"), P("a\"b")},
       "register class 2: duplicate class ID for \"a\\\"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    errors::Error err = RegisterClasses(c.plugins);
    EXPECT_EQ(err.Message(), c.message);
    // Checked after every case, so valid entries that come before the failing one must not be
    // published either.
    EXPECT_EQ(loadFactoryClasses(), nullptr);
    for (const auto& p : c.plugins) {
      if (p) {
        // The cast holds because every non-null entry in the table was made by P. Each call of P
        // makes a separate object, so two entries with equal IDs still count their own calls.
        EXPECT_LE(static_cast<fakePlugin&>(*p).infoCalls, 1) << "GetInfo is asked once per entry";
      }
    }
  }
}

// The product name is put in front of the message, while the original error stays reachable,
// unprefixed, as the single cause.
TEST(ProductRegister, PrefixesTheProductNameAndKeepsTheCause) {
  errors::Error err = RegisterProduct({"Quiverline", {}, {P("")}});
  EXPECT_EQ(err.Message(), "Quiverline: register class 0: plugin ID cannot be empty");
  ASSERT_EQ(err.Causes().size(), 1u);
  EXPECT_EQ(err.Causes()[0].Message(), "register class 0: plugin ID cannot be empty");
  EXPECT_EQ(loadFactoryClasses(), nullptr);
}

// A product with an empty class list is not an error, but its factory details are not taken over
// either. The vendor is copied first because the factory info is shared by the whole process and
// the reference value must not change with it.
TEST(ProductRegister, WithoutClassesChangesNothing) {
  const std::string vendor = GlobalFactoryInfo().Vendor;
  EXPECT_FALSE(RegisterProduct({"Empty", {"Someone Else", "", ""}, {}}));
  EXPECT_EQ(GlobalFactoryInfo().Vendor, vendor);
  EXPECT_EQ(loadFactoryClasses(), nullptr);
}

TEST(ClassID, IsTheVersion4DigestOfTheID) {
  // MD5("com.hollowmere.quiverline") = 139EF8B512AB51CE65D474376F7C0F9B; byte 6 takes
  // version 4 (0x51 -> 0x41), byte 8 the variant bits 10 (0x65 -> 0xA5).
  const framework::plugin::ClassID expected = {0x13, 0x9E, 0xF8, 0xB5, 0x12, 0xAB, 0x41, 0xCE,
                                               0xA5, 0xD4, 0x74, 0x37, 0x6F, 0x7C, 0x0F, 0x9B};
  Info info{"com.hollowmere.quiverline", "Quiverline", "1.0.0", "Hollowmere", "Fx|Pitch Shift"};
  EXPECT_EQ(info.generateDeterministicUID(), expected);

  // Only the ID matters, and every character of it.
  Info renamed = info;
  renamed.Name = "Other";
  renamed.Version = "2.0.0";
  EXPECT_EQ(renamed.generateDeterministicUID(), expected);
  Info changed = info;
  // The last letter changes from e to f and the length stays the same, so the digest has to depend
  // on the content up to the final character.
  changed.ID.back() = 'f';
  EXPECT_NE(changed.generateDeterministicUID(), expected);
}

}  // namespace
}  // namespace marlin::plugin
