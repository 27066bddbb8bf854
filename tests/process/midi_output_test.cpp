// Which queued output events reach the host's list, and in what form.
#include <gtest/gtest.h>

#include <vector>

#include "pkg/framework/param/registry.hpp"
#include "pkg/midi/event.hpp"
#include "pkg/plugin/midi_output.hpp"
#include "pkg/plugin/process_resources.hpp"

namespace marlin::plugin {
namespace {

namespace fw = framework;

// A host output list that keeps what it is given.
struct recordingList {
  // The table pointer has to stay the first member, because a caller holding only the object's
  // address reads the table from its start.
  const Vst3IEventListVtbl* vtbl = &table;
  std::vector<Vst3Event> events;

  static tresult addEvent(void* self, Vst3Event* e) {
    // Stores a copy, so the event can be examined after the caller's own is gone.
    static_cast<recordingList*>(self)->events.push_back(*e);
    return kVst3ResultFalse;  // the answer is not used
  }
  static const Vst3IEventListVtbl table;
};
// The entries are found by position, and addEvent is the sixth. The five before it are null, so
// the code under test must call no other method of the list.
const Vst3IEventListVtbl recordingList::table = {nullptr, nullptr, nullptr, nullptr, nullptr, &recordingList::addEvent};

fw::bus::Info noteBus() {
  fw::bus::Info b;
  b.MediaType = fw::bus::MediaType::Event;
  b.Direction = fw::bus::Direction::Output;
  b.ChannelCount = 16;
  // The bus starts active, so the table test depends on the events alone; the last test turns this
  // flag off.
  b.active = std::make_shared<std::atomic<bool>>(true);
  return b;
}

midi::Event at(midi::Event e, int32_t offset) {
  e.Offset = offset;
  return e;
}

class NoteOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    r = newInitialProcessResources(fw::param::NewRegistry());
    r->noteOutputBus = noteBus();
    // The chunk is 100 samples long, which makes 0..99 the offsets that may be sent.
    r->ctx.SetNumSamples(100);
  }
  std::shared_ptr<processResources> r;
  recordingList host;
};

TEST_F(NoteOutput, SendsOnlyValidNotesWithinTheChunkAtTheBlockOffset) {
  midi::Event cc;
  cc.Type = midi::EventType::ControlChange;
  midi::Event pressure;
  pressure.Type = midi::EventType::PolyPressure;
  // Each refused row breaks one rule, and the two accepted rows sit on the limits: offsets 0 and
  // 99, channel 15, note 127 and velocity 127.
  const struct {
    const char* name;
    midi::Event e;
    bool sent;
  } cases[] = {
      {"note-on at 0", at(midi::NewNoteOn(1, 60, 100), 0), true},
      {"note-off at the last sample", at(midi::NewNoteOff(15, 127, 127), 99), true},
      {"at the chunk's length", at(midi::NewNoteOn(1, 60, 100), 100), false},
      {"negative offset", at(midi::NewNoteOn(1, 60, 100), -1), false},
      {"note above 127", at(midi::NewNoteOn(1, 128, 100), 5), false},
      {"velocity above 127", at(midi::NewNoteOn(1, 60, 128), 5), false},
      {"channel above 15", at(midi::NewNoteOn(16, 60, 100), 5), false},
      {"control change", at(cc, 5), false},
      {"poly pressure", at(pressure, 5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.events.clear();
    r->ctx.AddOutputEvent(c.e);
    // 300 stands for the chunk's start in the block, so the note-off at 99 must reach the host at
    // 399.
    sendOutputNotes(*r, &host, 300);
    ASSERT_EQ(host.events.size(), c.sent ? 1u : 0u);
    std::vector<midi::Event> left;
    // The queue is empty after sending even when the event was refused; otherwise a refused event
    // would be tried again with the next chunk.
    EXPECT_TRUE(r->ctx.AppendOutputEvents(left).empty());
    if (!c.sent) continue;
    const Vst3Event& e = host.events[0];
    EXPECT_EQ(e.sampleOffset, 300 + c.e.Offset);
    EXPECT_EQ(e.busIndex, 0);
    EXPECT_EQ(e.ppqPosition, 0);
    EXPECT_EQ(e.flags, 0);
    if (c.e.Type == midi::EventType::NoteOn) {
      EXPECT_EQ(e.type, kVst3NoteOnEvent);
      EXPECT_EQ(e.noteOn.channel, c.e.Channel);
      EXPECT_EQ(e.noteOn.pitch, c.e.Data1);
      EXPECT_EQ(e.noteOn.velocity, static_cast<float>(c.e.Data2) / 127.0f);
      EXPECT_EQ(e.noteOn.noteId, -1);
    } else {
      EXPECT_EQ(e.type, kVst3NoteOffEvent);
      EXPECT_EQ(e.noteOff.channel, c.e.Channel);
      EXPECT_EQ(e.noteOff.pitch, c.e.Data1);
      // The note-off row has velocity 127, and 127/127 is exactly 1.
      EXPECT_EQ(e.noteOff.velocity, 1.0f);
      EXPECT_EQ(e.noteOff.noteId, -1);
      EXPECT_EQ(e.noteOff.tuning, 0.0f);
    }
  }
}

TEST_F(NoteOutput, NeedsAnActiveNoteBusAndAList) {
  r->ctx.AddOutputEvent(midi::NewNoteOn(0, 60, 100));
  // The three calls each lack one thing: the list, an active bus, and then any bus at all.
  sendOutputNotes(*r, nullptr, 0);
  r->noteOutputBus->SetActive(false);
  sendOutputNotes(*r, &host, 0);
  EXPECT_TRUE(host.events.empty());
  r->noteOutputBus.reset();
  sendOutputNotes(*r, &host, 0);
  EXPECT_TRUE(host.events.empty());

  // A list without the method receives nothing and breaks nothing.
  recordingList broken;
  // A table whose entries are all null, as opposed to the null list above.
  static const Vst3IEventListVtbl none = {};
  broken.vtbl = &none;
  // Called directly, past the bus and offset checks of sendOutputNotes, with a valid note, so that
  // the missing table entry is what stops it.
  addOutputNote(&broken, 0, 0, 60, 100, true);
  EXPECT_TRUE(broken.events.empty());
}

}  // namespace
}  // namespace marlin::plugin
