/* Events: the common header, the core event types a parameter host exchanges,
 * and the input and output lists of a process or flush call. */
#ifndef QUIVERLINE_CLAP_EVENTS_H
#define QUIVERLINE_CLAP_EVENTS_H

#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Every event starts with this header; an event is one contiguous record of
 * header.size bytes that may be copied with memcpy. */
typedef struct clap_event_header {
  uint32_t size;     /* of the whole event, header included */
  uint32_t time;     /* sample offset within the block */
  uint16_t space_id; /* CLAP_CORE_EVENT_SPACE_ID for the types below */
  uint16_t type;
  uint32_t flags; /* clap_event_flags */
} clap_event_header_t;

#define CLAP_CORE_EVENT_SPACE_ID ((uint16_t)0)

enum clap_event_flags {
  CLAP_EVENT_IS_LIVE = 1 << 0,    /* a live user action, such as a knob turned by hand */
  CLAP_EVENT_DONT_RECORD = 1 << 1 /* not to be recorded as automation */
};

/* Types in the core space. */
enum {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,         /* clap_event_param_value */
  CLAP_EVENT_PARAM_MOD = 6,           /* clap_event_param_mod */
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7, /* clap_event_param_gesture */
  CLAP_EVENT_PARAM_GESTURE_END = 8,   /* clap_event_param_gesture */
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12
};

/* Note events: only so that a host can send one where none is expected. */
typedef struct clap_event_note {
  clap_event_header_t header;
  int32_t note_id; /* -1: unspecified */
  int16_t port_index;
  int16_t channel; /* 0..15 */
  int16_t key;     /* 0..127 */
  double velocity; /* 0..1 */
} clap_event_note_t;

/* The note_id, port_index, channel and key of the parameter events address one
 * voice; -1 in each is the whole plug-in. */
typedef struct clap_event_param_value {
  clap_event_header_t header;
  clap_id param_id;
  void* cookie; /* clap_param_info.cookie as given, or null */
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double value; /* plain value */
} clap_event_param_value_t;

typedef struct clap_event_param_mod {
  clap_event_header_t header;
  clap_id param_id;
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double amount; /* added to the plain value */
} clap_event_param_mod_t;

/* Brackets a user's adjustment of one parameter. */
typedef struct clap_event_param_gesture {
  clap_event_header_t header;
  clap_id param_id;
} clap_event_param_gesture_t;

/* The transport record is passed by pointer only; nothing here reads it. */
typedef struct clap_event_transport clap_event_transport_t;

/* Read-only, sorted by time by a well-behaved host. */
typedef struct clap_input_events {
  void* ctx; /* the host's own */
  uint32_t (*size)(const struct clap_input_events* list);
  /* Owned by the list; null on a bad index. */
  const clap_event_header_t* (*get)(const struct clap_input_events* list, uint32_t index);
} clap_input_events_t;

/* The plug-in pushes its events in time order. */
typedef struct clap_output_events {
  void* ctx; /* the host's own */
  /* Copies the event; false when it could not be queued. */
  bool (*try_push)(const struct clap_output_events* list, const clap_event_header_t* event);
} clap_output_events_t;

CLAP_STATIC_ASSERT(sizeof(clap_event_header_t) == 16, "clap_event_header size");
CLAP_STATIC_ASSERT(offsetof(clap_event_header_t, time) == 4, "clap_event_header.time");
CLAP_STATIC_ASSERT(offsetof(clap_event_header_t, space_id) == 8, "clap_event_header.space_id");
CLAP_STATIC_ASSERT(offsetof(clap_event_header_t, type) == 10, "clap_event_header.type");
CLAP_STATIC_ASSERT(offsetof(clap_event_header_t, flags) == 12, "clap_event_header.flags");

CLAP_STATIC_ASSERT(sizeof(clap_event_note_t) == 40, "clap_event_note size");
CLAP_STATIC_ASSERT(offsetof(clap_event_note_t, note_id) == 16, "clap_event_note.note_id");
CLAP_STATIC_ASSERT(offsetof(clap_event_note_t, key) == 24, "clap_event_note.key");
CLAP_STATIC_ASSERT(offsetof(clap_event_note_t, velocity) == 32, "clap_event_note.velocity");

CLAP_STATIC_ASSERT(sizeof(clap_event_param_value_t) == 56, "clap_event_param_value size");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, param_id) == 16, "clap_event_param_value.param_id");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, cookie) == 24, "clap_event_param_value.cookie");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, note_id) == 32, "clap_event_param_value.note_id");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, port_index) == 36, "clap_event_param_value.port_index");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, channel) == 38, "clap_event_param_value.channel");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, key) == 40, "clap_event_param_value.key");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_value_t, value) == 48, "clap_event_param_value.value");

CLAP_STATIC_ASSERT(sizeof(clap_event_param_mod_t) == 56, "clap_event_param_mod size");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_mod_t, cookie) == 24, "clap_event_param_mod.cookie");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_mod_t, amount) == 48, "clap_event_param_mod.amount");

CLAP_STATIC_ASSERT(sizeof(clap_event_param_gesture_t) == 20, "clap_event_param_gesture size");
CLAP_STATIC_ASSERT(offsetof(clap_event_param_gesture_t, param_id) == 16, "clap_event_param_gesture.param_id");

CLAP_STATIC_ASSERT(sizeof(clap_input_events_t) == 24, "clap_input_events size");
CLAP_STATIC_ASSERT(offsetof(clap_input_events_t, get) == 16, "clap_input_events.get");
CLAP_STATIC_ASSERT(sizeof(clap_output_events_t) == 16, "clap_output_events size");
CLAP_STATIC_ASSERT(offsetof(clap_output_events_t, try_push) == 8, "clap_output_events.try_push");

#ifdef __cplusplus
}
#endif

#endif
