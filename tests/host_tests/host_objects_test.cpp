// The test host's own objects, called through their method tables the way the
// plug-in calls them, so later plug-in tests can rely on what they report.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/host.hpp"

namespace marlin::testhost {
namespace {

// Each test builds its own host object with MakeHost, drives it through the method table as a
// plug-in would, then checks it through the object's C++ side, such as Bytes, Count or Points.
// Nothing is shared between tests, but within a test the steps depend on their order: stream
// position, call counts and reference counts carry over from line to line.
TEST(HostStream, ReadsWritesSeeksAndFailsOnRequest) {
  auto s = MakeHost<HostStream>(std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4);
  Vst3IBStream* st = s->Stream();
  uint8_t buf[16] = {};
  int32_t n = -1;
  // Reading starts at position 4 of 10 bytes, so asking for 16 yields the 6 left and still reports
  // success.
  ASSERT_EQ(st->vtbl->read(st, buf, 16, &n), kVst3ResultOk);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(buf[0], 5);
  int64_t pos = -1;
  EXPECT_EQ(st->vtbl->seek(st, 2, kVst3IBSeekEnd, &pos), kVst3ResultOk);
  EXPECT_EQ(pos, 12);
  uint8_t more[] = {0xEE};
  ASSERT_EQ(st->vtbl->write(st, more, 1, &n), kVst3ResultOk);
  // The write at position 12 leaves a gap after byte 10; positions 10 and 11 are filled with zeros
  // and the size becomes 13.
  EXPECT_EQ(s->Bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0xEE}));

  // A zero write limit still returns ok, so only the reported count shows that nothing was stored.
  s->faults.maxWrite = 0;
  EXPECT_EQ(st->vtbl->write(st, more, 1, &n), kVst3ResultOk);
  EXPECT_EQ(n, 0);
  s->faults.readFails = kVst3ResultFalse;
  EXPECT_EQ(st->vtbl->read(st, buf, 1, &n), kVst3ResultFalse);
  s->faults.notSeekable = true;
  EXPECT_EQ(st->vtbl->tell(st, &pos), kVst3NotImplemented);
  EXPECT_EQ(st->vtbl->seek(st, 0, kVst3IBSeekSet, &pos), kVst3NotImplemented);
  // Refused calls count too: one read succeeded and one failed, and likewise for seek.
  EXPECT_EQ(s->Count("read"), 2);
  EXPECT_EQ(s->Count("seek"), 2);
}

TEST(HostParameterChanges, KeepsQueuesInOrderOfFirstUse) {
  auto c = MakeHost<HostParameterChanges>();
  c->Add(7, 100, 0.5);
  c->Add(3, 0, 0.25);
  c->Add(7, 10, 1.0);  // unsorted on purpose: kept as given
  Vst3IParameterChanges* pc = c->Changes();
  // Three points over two ids make two queues; id 7 came first, so it has index 0.
  ASSERT_EQ(pc->vtbl->getParameterCount(pc), 2);
  Vst3IParamValueQueue* q = pc->vtbl->getParameterData(pc, 0);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->vtbl->getParameterId(q), 7u);
  ASSERT_EQ(q->vtbl->getPointCount(q), 2);
  int32_t offset = -1;
  double value = -1;
  ASSERT_EQ(q->vtbl->getPoint(q, 1, &offset, &value), kVst3ResultOk);
  EXPECT_EQ(offset, 10);
  EXPECT_EQ(value, 1.0);
  // Index 2 equals the point count, so it is already past the end.
  EXPECT_EQ(q->vtbl->getPoint(q, 2, &offset, &value), kVst3ResultFalse);
  EXPECT_EQ(pc->vtbl->getParameterData(pc, 2), nullptr);

  // The plug-in's output side.
  ParamID id = 9;
  int32_t index = -1;
  Vst3IParamValueQueue* out = pc->vtbl->addParameterData(pc, &id, &index);
  ASSERT_NE(out, nullptr);
  // Ids 7 and 3 hold indices 0 and 1, so the new queue for id 9 is appended at 2.
  EXPECT_EQ(index, 2);
  out->vtbl->addPoint(out, 5, 0.75, &index);
  ASSERT_NE(c->Find(9), nullptr);
  EXPECT_EQ(c->Find(9)->Points().size(), 1u);
  // Queues share the count of the object that holds them.
  EXPECT_EQ(AddRef(out), 2u);
  EXPECT_EQ(Release(out), 1u);
}

TEST(HostEventList, HandsOutCopiesAndStopsAtCapacity) {
  auto l = MakeHost<HostEventList>();
  l->Add(NoteOn(3, 0, 60, 0.5f, 11));
  Vst3IEventList* el = l->List();
  ASSERT_EQ(el->vtbl->getEventCount(el), 1);
  Vst3Event e;
  std::memset(&e, 0, sizeof e);
  ASSERT_EQ(el->vtbl->getEvent(el, 0, &e), kVst3ResultOk);
  EXPECT_EQ(e.type, kVst3NoteOnEvent);
  EXPECT_EQ(e.sampleOffset, 3);
  EXPECT_EQ(e.noteOn.pitch, 60);
  EXPECT_EQ(e.noteOn.noteId, 11);
  EXPECT_EQ(el->vtbl->getEvent(el, 1, &e), kVst3ResultFalse);

  // The list already holds one event, so the first add fills it and the second is refused without
  // changing it.
  l->capacity = 2;
  Vst3Event off = NoteOff(4, 0, 60, 0.0f, 11);
  EXPECT_EQ(el->vtbl->addEvent(el, &off), kVst3ResultOk);
  EXPECT_EQ(el->vtbl->addEvent(el, &off), kVst3ResultFalse);
  EXPECT_EQ(l->Events().size(), 2u);
}

// A timer handler of the plug-in's kind, counting its references and ticks.
struct fakeTimer {
  // Must stay the first member: the test casts this struct to a Vst3ITimerHandler, whose callers
  // look for the table pointer at the object's address.
  const Vst3ITimerHandlerVtbl* vtbl;
  // Starts at 1 for the test's own reference, so 2 means the run loop holds one as well.
  int refs = 1;
  int ticks = 0;

  static fakeTimer* of(void* self) { return static_cast<fakeTimer*>(self); }
  static tresult query(void*, const char*, void** obj) {
    *obj = nullptr;
    return kVst3NoInterface;
  }
  static uint32_t addRef(void* self) { return static_cast<uint32_t>(++of(self)->refs); }
  // Deletes nothing at zero, because the timer lives on the test's stack and its counts are read
  // afterwards.
  static uint32_t release(void* self) { return static_cast<uint32_t>(--of(self)->refs); }
  static void onTimer(void* self) { ++of(self)->ticks; }
};
// Filled by position, so the order must match the table's: the three base methods, then onTimer.
const Vst3ITimerHandlerVtbl fakeTimerVtbl = {&fakeTimer::query, &fakeTimer::addRef, &fakeTimer::release,
                                             &fakeTimer::onTimer};

TEST(HostPlugFrame, OffersItsRunLoopAndHoldsRegisteredTimers) {
  auto f = MakeHost<HostPlugFrame>();
  void* obj = nullptr;
  ASSERT_EQ(Query(f->Frame(), Vst3IID_IRunLoop, &obj), kVst3ResultOk);
  auto* loop = static_cast<Vst3IRunLoop*>(obj);
  EXPECT_EQ(f->RefCount(), 2u);

  fakeTimer timer{&fakeTimerVtbl};
  auto* handler = reinterpret_cast<Vst3ITimerHandler*>(&timer);
  ASSERT_EQ(loop->vtbl->registerTimer(loop, handler, 30), kVst3ResultOk);
  EXPECT_EQ(timer.refs, 2);
  f->FireTimers();
  f->FireTimers();
  EXPECT_EQ(timer.ticks, 2);
  // Firing leaves the count at 2, so a tick keeps no extra reference.
  EXPECT_EQ(timer.refs, 2);
  ASSERT_EQ(loop->vtbl->unregisterTimer(loop, handler), kVst3ResultOk);
  EXPECT_EQ(timer.refs, 1);
  f->FireTimers();
  EXPECT_EQ(timer.ticks, 2);
  // Gives back the reference that Query added to the frame.
  Release(loop);

  auto bare = MakeHost<HostPlugFrame>(false);
  // Starts non-null so that the null check below proves the failed query cleared it.
  obj = &obj;
  EXPECT_EQ(Query(bare->Frame(), Vst3IID_IRunLoop, &obj), kVst3NoInterface);
  EXPECT_EQ(obj, nullptr);
}

TEST(HostComponentHandler, OffersHandler2OnlyWhenAsked) {
  for (bool offer : {false, true}) {
    SCOPED_TRACE(offer);
    auto h = MakeHost<HostComponentHandler>(offer);
    void* obj = &obj;
    tresult r = Query(h->Handler(), Vst3IID_IComponentHandler2, &obj);
    if (!offer) {
      EXPECT_EQ(r, kVst3NoInterface);
      EXPECT_EQ(obj, nullptr);
      continue;
    }
    ASSERT_EQ(r, kVst3ResultOk);
    auto* h2 = static_cast<Vst3IComponentHandler2*>(obj);
    EXPECT_EQ(h2->vtbl->setDirty(h2, 1), kVst3ResultOk);
    // Released before the log is compared, since the expected list ends with this very call.
    Release(h2);
    EXPECT_EQ(h->Methods(), (std::vector<std::string>{"queryInterface", "setDirty", "release"}));
    EXPECT_EQ(h->RefCount(), 1u);
  }
}

TEST(StereoBlock, PointsProcessDataAtItsBuffers) {
  StereoBlock block(64);
  block.Input(1)[5] = 0.5f;
  // Asks for 32 of the 64 allocated samples; numSamples must follow the argument, not the
  // allocation.
  Vst3ProcessData* data = block.Data(32);
  EXPECT_EQ(data->numSamples, 32);
  EXPECT_EQ(data->symbolicSampleSize, kVst3Sample32);
  ASSERT_EQ(data->numInputs, 1);
  ASSERT_EQ(data->inputs->numChannels, 2);
  EXPECT_EQ(data->inputs->channelBuffers32[1][5], 0.5f);
  // The same address, not equal contents: what a processor writes lands directly in the block.
  EXPECT_EQ(data->outputs->channelBuffers32[0], block.Output(0).data());
  Vst3ProcessSetup setup = MakeProcessSetup(44100, 256);
  EXPECT_EQ(setup.sampleRate, 44100);
  EXPECT_EQ(setup.maxSamplesPerBlock, 256);
}

}  // namespace
}  // namespace marlin::testhost
