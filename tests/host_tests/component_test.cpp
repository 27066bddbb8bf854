// The component object of a Quiverline instance: its faces and their one shared
// count, the interfaces it refuses, and the calls the bridge answers itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace marlin::testhost {
namespace {

// Copies a UTF-16 field up to its first zero. The bound n ends the scan when there is no
// terminator, so a field left full of fill bytes gives a failed comparison rather than an endless
// read.
std::u16string Units(const char16* field, size_t n = 128) {
  size_t len = 0;
  while (len < n && field[len] != 0) ++len;
  return std::u16string(field, field + len);
}

class QuiverlineComponent : public ::testing::Test {
 protected:
  // A fatal assertion here keeps the test body from running, so the tests of this fixture can use
  // cid without checking it.
  void SetUp() override {
    auto found = factory.FindClass("Quiverline");
    ASSERT_TRUE(found);
    cid = *found;
  }

  // Members are built in this order and destroyed in reverse, so the factory lets go of its
  // reference while the module object still exists.
  Module module{QUIVERLINE_BUNDLE};
  Factory factory{module};
  ClassID cid{};
};

TEST_F(QuiverlineComponent, FacesShareOneCount) {
  Ref<Vst3IComponent> component = factory.CreateComponent(cid);
  ASSERT_TRUE(component);
  EXPECT_EQ(RefCount(component.get()), 1u);

  // Each query starts from a different face.
  auto processor = component.Query<Vst3IAudioProcessor>(Vst3IID_IAudioProcessor);
  ASSERT_TRUE(processor);
  auto controller = processor.Query<Vst3IEditController>(Vst3IID_IEditController);
  ASSERT_TRUE(controller);
  auto primary = controller.Query<Vst3IComponent>(Vst3IID_IComponent);
  ASSERT_TRUE(primary);

  // One reference from CreateComponent and one from each of the three queries make four, and both
  // faces read the same number.
  EXPECT_EQ(RefCount(component.get()), 4u);
  EXPECT_EQ(RefCount(processor.get()), 4u);
  EXPECT_EQ(primary.get(), component.get());
  EXPECT_NE(static_cast<void*>(processor.get()), static_cast<void*>(component.get()));
  EXPECT_NE(static_cast<void*>(controller.get()), static_cast<void*>(component.get()));
  EXPECT_NE(static_cast<void*>(controller.get()), static_cast<void*>(processor.get()));

  // Every face answers every interface with the same face, and FUnknown and
  // IPluginBase with the primary one.
  void* faces[] = {component.get(), processor.get(), controller.get()};
  const struct {
    const char* name;
    const char* iid;
    void* expected;
  } answers[] = {
      {"FUnknown", Vst3IID_FUnknown, component.get()},
      {"IPluginBase", Vst3IID_IPluginBase, component.get()},
      {"IComponent", Vst3IID_IComponent, component.get()},
      {"IAudioProcessor", Vst3IID_IAudioProcessor, processor.get()},
      {"IEditController", Vst3IID_IEditController, controller.get()},
  };
  for (void* from : faces) {
    for (const auto& a : answers) {
      SCOPED_TRACE(a.name);
      void* obj = nullptr;
      ASSERT_EQ(Query(from, a.iid, &obj), kVst3ResultOk);
      EXPECT_EQ(obj, a.expected);
      // The four references held above plus the one this query added make five. The Release below
      // takes it back to four, so the same number holds on every pass.
      EXPECT_EQ(RefCount(component.get()), 5u);
      Release(obj);
    }
  }

  // This plug-in has a factory program list, so it also answers IUnitInfo, with a
  // fifth face of the same object.
  auto units = component.Query<Vst3IUnitInfo>(Vst3IID_IUnitInfo);
  ASSERT_TRUE(units);
  for (void* from : faces) {
    void* obj = nullptr;
    ASSERT_EQ(Query(from, Vst3IID_IUnitInfo, &obj), kVst3ResultOk);
    EXPECT_EQ(obj, units.get());
    Release(obj);
  }
  for (void* other : faces) EXPECT_NE(static_cast<void*>(units.get()), other);
  void* fromUnits = nullptr;
  ASSERT_EQ(Query(units.get(), Vst3IID_IComponent, &fromUnits), kVst3ResultOk);
  EXPECT_EQ(fromUnits, component.get());
  Release(fromUnits);
  EXPECT_EQ(units.reset(), 4u);

  // addRef and release on any face move the same count.
  EXPECT_EQ(AddRef(controller.get()), 5u);
  EXPECT_EQ(Release(processor.get()), 4u);

  // Each reset drops one reference and returns what is left. The zero at the end shows that none
  // of the queries above left a reference behind.
  EXPECT_EQ(primary.reset(), 3u);
  EXPECT_EQ(controller.reset(), 2u);
  EXPECT_EQ(processor.reset(), 1u);
  EXPECT_EQ(component.reset(), 0u);
}

TEST_F(QuiverlineComponent, RefusesOtherInterfacesWithANullAnswer) {
  Instance inst = CreateInstance(factory, cid);
  ASSERT_TRUE(inst);
  const struct {
    const char* name;
    const char* iid;
  } refused[] = {
      {"IMidiMapping", Vst3IID_IMidiMapping},
      {"IPluginFactory", Vst3IID_IPluginFactory},
      {"IPlugView", Vst3IID_IPlugView},
      {"IConnectionPoint", Vst3IID_IConnectionPoint},
      {"IEditController2", Vst3IID_IEditController2},
      {"IComponentHandler", Vst3IID_IComponentHandler},
  };
  void* faces[] = {inst.component.get(), inst.processor.get(), inst.controller.get()};
  for (void* from : faces) {
    for (const auto& r : refused) {
      SCOPED_TRACE(r.name);
      // Starts as a non-null value, its own address, so a refusal that leaves the pointer
      // unwritten fails the null check below.
      void* obj = &obj;
      EXPECT_EQ(Query(from, r.iid, &obj), kVst3NoInterface);
      EXPECT_EQ(obj, nullptr);
    }
  }
  // The instance holds one reference for each of its three faces. After eighteen refused queries
  // the count is still three, so a refusal must not add one.
  EXPECT_EQ(RefCount(inst.component.get()), 3u);
}

TEST(QuiverlineInstances, AreIndependentAndOutliveTheFactory) {
  Module module(QUIVERLINE_BUNDLE);
  // Declared after the module and outside the block, so both instances outlive the factory yet are
  // released before the module object is destroyed.
  Instance first;
  Instance second;
  {
    Factory factory(module);
    auto cid = factory.FindClass("Quiverline");
    ASSERT_TRUE(cid);
    first = CreateInstance(factory, *cid);
    second = CreateInstance(factory, *cid);
    // Zero means the wrapper held the last reference on the factory: the two live instances hold
    // none of their own.
    EXPECT_EQ(factory.Reset(), 0u);
  }
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first.component.get(), second.component.get());
  EXPECT_EQ(first.component->vtbl->getBusCount(first.component.get(), kVst3Audio, kVst3Input), 1);

  first = Instance{};
  EXPECT_EQ(second.component->vtbl->getBusCount(second.component.get(), kVst3Audio, kVst3Output), 1);
  EXPECT_EQ(second.component->vtbl->setActive(second.component.get(), 1), kVst3ResultOk);
  EXPECT_EQ(second.component->vtbl->setActive(second.component.get(), 0), kVst3ResultOk);
}

TEST_F(QuiverlineComponent, BridgeAnswersItsOwnMethods) {
  Instance inst = CreateInstance(factory, cid);
  ASSERT_TRUE(inst);
  Vst3IComponent* c = inst.component.get();
  Vst3IEditController* ec = inst.controller.get();

  char controllerCID[16];
  std::memset(controllerCID, 0xAB, sizeof controllerCID);
  EXPECT_EQ(c->vtbl->getControllerClassId(c, controllerCID), kVst3NotImplemented);
  Vst3RoutingInfo in{kVst3Event, 0, 0};
  Vst3RoutingInfo out{};
  EXPECT_EQ(c->vtbl->getRoutingInfo(c, &in, &out), kVst3NotImplemented);

  // A null host context is accepted, and terminate does not use the controller up: it can be
  // initialized again afterwards.
  EXPECT_EQ(ec->vtbl->initialize(ec, nullptr), kVst3ResultOk);
  EXPECT_EQ(ec->vtbl->terminate(ec), kVst3ResultOk);
  EXPECT_EQ(ec->vtbl->initialize(ec, nullptr), kVst3ResultOk);

  // Only the exact name "editor" asks for a view.
  for (const char* name : {"Editor", "EDITOR", "editor ", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(name ? name : "null");
    Vst3IPlugView* view = ec->vtbl->createView(ec, name);
    EXPECT_EQ(view, nullptr);
    if (view) Release(view);
  }
  EXPECT_EQ(RefCount(c), 3u);
}

TEST_F(QuiverlineComponent, HostTerminateDoesNotEndTheObject) {
  Instance inst = CreateInstance(factory, cid);
  ASSERT_TRUE(inst);
  Vst3IComponent* c = inst.component.get();
  c->vtbl->initialize(c, nullptr);
  // The object's life follows its reference count, not this call: the bus query still answers
  // afterwards and the instance's three references are still counted.
  c->vtbl->terminate(c);
  EXPECT_EQ(c->vtbl->getBusCount(c, kVst3Audio, kVst3Input), 1);
  EXPECT_EQ(RefCount(c), 3u);
}

TEST_F(QuiverlineComponent, HasOneStereoBusEachWay) {
  Instance inst = CreateInstance(factory, cid);
  ASSERT_TRUE(inst);
  Vst3IComponent* c = inst.component.get();

  EXPECT_EQ(c->vtbl->getBusCount(c, kVst3Audio, kVst3Input), 1);
  EXPECT_EQ(c->vtbl->getBusCount(c, kVst3Audio, kVst3Output), 1);
  EXPECT_EQ(c->vtbl->getBusCount(c, kVst3Event, kVst3Input), 0);
  EXPECT_EQ(c->vtbl->getBusCount(c, kVst3Event, kVst3Output), 0);

  const struct {
    int32_t dir;
    std::u16string name;
  } buses[] = {{kVst3Input, u"Stereo In"}, {kVst3Output, u"Stereo Out"}};
  for (const auto& b : buses) {
    SCOPED_TRACE(b.dir);
    Vst3BusInfo info;
    // The non-zero fill makes a field that getBusInfo fails to write show up as a wrong value
    // instead of a plausible zero.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_EQ(c->vtbl->getBusInfo(c, kVst3Audio, b.dir, 0, &info), kVst3ResultOk);
    EXPECT_EQ(info.mediaType, kVst3Audio);
    EXPECT_EQ(info.direction, b.dir);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(Units(info.name), b.name);
    EXPECT_EQ(info.busType, kVst3Main);
    EXPECT_EQ(info.flags, static_cast<uint32_t>(kVst3DefaultActive));
  }

  // A bus that does not exist: kResultFalse and the record untouched.
  const struct {
    int32_t type, dir, index;
  } missing[] = {{kVst3Audio, kVst3Input, 1}, {kVst3Audio, kVst3Output, -1}, {kVst3Event, kVst3Input, 0}};
  // The first index is one past the single input bus, the second is below zero, and the third is
  // index 0 of a media type with no buses at all.
  for (const auto& m : missing) {
    SCOPED_TRACE(testing::Message() << m.type << "/" << m.dir << "/" << m.index);
    Vst3BusInfo info;
    std::memset(&info, 0xAB, sizeof info);
    Vst3BusInfo untouched;
    // Both records get the same fill over every byte, padding included, so the byte comparison
    // below catches a changed byte anywhere in the record.
    std::memset(&untouched, 0xAB, sizeof untouched);
    EXPECT_EQ(c->vtbl->getBusInfo(c, m.type, m.dir, m.index, &info), kVst3ResultFalse);
    EXPECT_EQ(std::memcmp(&info, &untouched, sizeof info), 0);
  }
}

TEST_F(QuiverlineComponent, KeepsOneReferenceOnTheComponentHandler) {
  // Starts with one reference, the test's own, and lives outside the block so its log can still be
  // read after the instance is gone.
  auto handler = MakeHost<HostComponentHandler>();
  {
    Instance inst = CreateInstance(factory, cid);
    ASSERT_TRUE(inst);
    Vst3IEditController* ec = inst.controller.get();
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
    // The first call takes the count from one to two. The second adds a reference before it
    // releases the old one, going to three and back to two, so setting the same handler again
    // never drops the plug-in's hold on it in between.
    EXPECT_EQ(handler->RefCount(), 2u);
    EXPECT_EQ(handler->Methods(), (std::vector<std::string>{"addRef", "addRef", "release"}));
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, nullptr), kVst3ResultOk);
    EXPECT_EQ(handler->RefCount(), 1u);

    // A handler still set at the final release is released there, once.
    EXPECT_EQ(ec->vtbl->setComponentHandler(ec, handler->Handler()), kVst3ResultOk);
    // Empties the log after the last set, so that what it holds after the block comes from the
    // release of the instance alone.
    handler->ClearLog();
  }
  EXPECT_EQ(handler->Methods(), (std::vector<std::string>{"release"}));
  EXPECT_EQ(handler->RefCount(), 1u);
}

}  // namespace
}  // namespace marlin::testhost
