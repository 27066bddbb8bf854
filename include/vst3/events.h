/* IEventList and the Event record with its union of event kinds. */
#ifndef QUIVERLINE_VST3_EVENTS_H
#define QUIVERLINE_VST3_EVENTS_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Carries notes, expression, SysEx and other timed events between host and plug-in in 48-byte
   records. A reader calls getEventCount, fetches records by index with getEvent, and looks at type
   before touching the union, since type tells which member is live; addEvent appends a record to a
   list. Text and SysEx bytes stay outside the record behind a pointer, so copying an event copies
   the address and not the data. The layout checks hold for 8-byte pointers. */
static const char Vst3IID_IEventList[16] VST3_UNUSED = VST3_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

/* Event.type */
enum {
  kVst3NoteOnEvent = 0,
  kVst3NoteOffEvent = 1,
  kVst3DataEvent = 2,
  kVst3PolyPressureEvent = 3,
  kVst3NoteExpressionValueEvent = 4,
  kVst3NoteExpressionTextEvent = 5,
  kVst3ChordEvent = 6,
  kVst3ScaleEvent = 7,
  /* 0xFFFF is the largest value the 16-bit type field can hold. Read into a signed 16-bit variable
     it would become -1 and no longer match. */
  kVst3LegacyMIDICCOutEvent = 0xFFFF
};
/* Event.flags */
enum { kVst3IsLive = 0x0001, kVst3UserReserved1 = 0x4000, kVst3UserReserved2 = 0x8000 };
/* DataEvent.type */
enum { kVst3MidiSysEx = 0 };
/* Note IDs a plug-in may make up for its own events. */
enum { kVst3NoteIdUserRangeLowerBound = -10000, kVst3NoteIdUserRangeUpperBound = -1000 };

typedef struct Vst3NoteOnEvent {
  int16_t channel;
  int16_t pitch; /* 0-127 */
  float tuning;  /* cents */
  float velocity; /* 0-1 */
  int32_t length; /* samples */
  /* IDs made up by a plug-in lie between -10000 and -1000, so none of them equals -1. Without an
     ID, a note is told apart by channel and pitch. */
  int32_t noteId; /* -1 = none */
} Vst3NoteOnEvent;

/* Has the fields of a note-on except length, but in another order: velocity is at offset 4 and
   tuning at 12, against 8 and 4 there. Reading a note-off through noteOn would return its velocity
   as tuning. */
typedef struct Vst3NoteOffEvent {
  int16_t channel;
  int16_t pitch;
  float velocity;
  int32_t noteId;
  float tuning;
} Vst3NoteOffEvent;

typedef struct Vst3DataEvent {
  uint32_t size; /* bytes */
  uint32_t type;
  const uint8_t* bytes;
} Vst3DataEvent;

typedef struct Vst3PolyPressureEvent {
  int16_t channel;
  int16_t pitch;
  float pressure; /* 0-1 */
  int32_t noteId;
} Vst3PolyPressureEvent;

typedef struct Vst3NoteExpressionValueEvent {
  NoteExpressionTypeID typeId;
  int32_t noteId;
  double value;
} Vst3NoteExpressionValueEvent;

/* The largest union member, so it sets the size of the event: three 4-byte fields, 4 bytes of
   padding and the pointer at 16 make 24, and the 24 bytes before the union bring the total to 48. */
typedef struct Vst3NoteExpressionTextEvent {
  NoteExpressionTypeID typeId;
  int32_t noteId;
  uint32_t textLen;
  const char16* text;
} Vst3NoteExpressionTextEvent;

typedef struct Vst3ChordEvent {
  int16_t root;
  int16_t bassNote;
  int16_t mask;
  uint16_t textLen;
  const char16* text;
} Vst3ChordEvent;

/* Without the chord's bassNote the small fields end at 6, so 2 bytes of padding come before text
   at 8. */
typedef struct Vst3ScaleEvent {
  int16_t root;
  int16_t mask;
  uint16_t textLen;
  const char16* text;
} Vst3ScaleEvent;

typedef struct Vst3LegacyMIDICCOutEvent {
  /* Has to be unsigned because controller numbers go past 127, up to kVst3CtrlQuarterFrame = 132,
     which an int8_t would turn into -124. */
  uint8_t controlNumber;
  int8_t channel;
  int8_t value;
  int8_t value2;
} Vst3LegacyMIDICCOutEvent;

typedef struct Vst3Event {
  int32_t busIndex;
  /* In a block of 512 samples this runs from 0 to 511. */
  int32_t sampleOffset; /* from the start of the block */
  TQuarterNotes ppqPosition;
  uint16_t flags;
  uint16_t type;
  /* Anonymous, so a member is reached directly, as in e->noteOn. The field before it ends at 20,
     but members holding pointers or doubles need a multiple of 8, so the union starts at 24. */
  union {
    Vst3NoteOnEvent noteOn;
    Vst3NoteOffEvent noteOff;
    Vst3DataEvent data;
    Vst3PolyPressureEvent polyPressure;
    Vst3NoteExpressionValueEvent noteExpressionValue;
    Vst3NoteExpressionTextEvent noteExpressionText;
    Vst3ChordEvent chord;
    Vst3ScaleEvent scale;
    Vst3LegacyMIDICCOutEvent midiCCOut;
  };
} Vst3Event;

VST3_STATIC_ASSERT(sizeof(Vst3NoteOnEvent) == 20, "NoteOnEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOnEvent, tuning) == 4, "NoteOnEvent.tuning");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOnEvent, velocity) == 8, "NoteOnEvent.velocity");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOnEvent, length) == 12, "NoteOnEvent.length");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOnEvent, noteId) == 16, "NoteOnEvent.noteId");
VST3_STATIC_ASSERT(sizeof(Vst3NoteOffEvent) == 16, "NoteOffEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOffEvent, velocity) == 4, "NoteOffEvent.velocity");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOffEvent, noteId) == 8, "NoteOffEvent.noteId");
VST3_STATIC_ASSERT(offsetof(Vst3NoteOffEvent, tuning) == 12, "NoteOffEvent.tuning");
VST3_STATIC_ASSERT(sizeof(Vst3DataEvent) == 16, "DataEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3DataEvent, bytes) == 8, "DataEvent.bytes");
VST3_STATIC_ASSERT(sizeof(Vst3PolyPressureEvent) == 12, "PolyPressureEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3PolyPressureEvent, noteId) == 8, "PolyPressureEvent.noteId");
VST3_STATIC_ASSERT(sizeof(Vst3NoteExpressionValueEvent) == 16, "NoteExpressionValueEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3NoteExpressionValueEvent, value) == 8, "NoteExpressionValueEvent.value");
VST3_STATIC_ASSERT(sizeof(Vst3NoteExpressionTextEvent) == 24, "NoteExpressionTextEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3NoteExpressionTextEvent, text) == 16, "NoteExpressionTextEvent.text");
VST3_STATIC_ASSERT(sizeof(Vst3ChordEvent) == 16, "ChordEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3ChordEvent, text) == 8, "ChordEvent.text");
VST3_STATIC_ASSERT(sizeof(Vst3ScaleEvent) == 16, "ScaleEvent size");
VST3_STATIC_ASSERT(offsetof(Vst3ScaleEvent, text) == 8, "ScaleEvent.text");
VST3_STATIC_ASSERT(sizeof(Vst3LegacyMIDICCOutEvent) == 4, "LegacyMIDICCOutEvent size");

VST3_STATIC_ASSERT(sizeof(Vst3Event) == 48, "Event size");
VST3_STATIC_ASSERT(offsetof(Vst3Event, ppqPosition) == 8, "Event.ppqPosition");
VST3_STATIC_ASSERT(offsetof(Vst3Event, flags) == 16, "Event.flags");
VST3_STATIC_ASSERT(offsetof(Vst3Event, type) == 18, "Event.type");
VST3_STATIC_ASSERT(offsetof(Vst3Event, noteOn) == 24, "Event union");
VST3_STATIC_ASSERT(offsetof(Vst3Event, midiCCOut) == 24, "Event union");

typedef struct Vst3IEventListVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ int32_t (*getEventCount)(void* self);
  /* The host writes a whole 48-byte Event. */
  /* 4 */ tresult (*getEvent)(void* self, int32_t index, Vst3Event* e);
  /* 5 */ tresult (*addEvent)(void* self, Vst3Event* e);
} Vst3IEventListVtbl;

typedef struct Vst3IEventList {
  const Vst3IEventListVtbl* vtbl;
} Vst3IEventList;

VST3_STATIC_ASSERT(sizeof(Vst3IEventListVtbl) == 6 * sizeof(void*), "IEventList has 6 slots");

#ifdef __cplusplus
}
#endif

#endif
