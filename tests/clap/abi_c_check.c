/* Compiled as C11: proves the declarations are valid C (their static asserts run
 * here too) and lets the C++ test compare what each language sees. */
#include <string.h>

#include "clap/clap.h"
#include "abi_c_check.h"

/* Works on true arrays only: on a pointer, sizeof would measure the pointer and give a wrong
   count. */
#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

/* Looks the name up in a table that the shared list builds at compile time. The published column
   is dropped here, so the answer is purely what the C compiler measured and the test does the
   comparing. */
size_t clap_abi_c_record_size(const char* name) {
/* X(clap_version_t, 12) becomes {"clap_version_t", sizeof(clap_version_t)}, so the lookup key is
   the exact spelling in the list. */
#define RECORD(type, published) {#type, sizeof(type)},
  static const struct {
    const char* name;
    size_t size;
  } records[] = {CLAP_ABI_RECORDS(RECORD)};
#undef RECORD
  for (size_t i = 0; i < COUNT(records); i++) {
    if (strcmp(records[i].name, name) == 0) return records[i].size;
  }
  /* No record has size 0, so 0 cannot be mistaken for a listed record. */
  return 0;
}

long long clap_abi_c_constant(const char* name) {
/* The # operator takes its argument unexpanded, so the key stays the constant's name even where
   the constant is itself a macro. The cast gives every row one signed 64-bit type, which holds
   CLAP_INVALID_ID's 4294967295 without wrapping to -1. */
#define CONSTANT(constant, published) {#constant, (long long)(constant)},
  static const struct {
    const char* name;
    long long value;
  } constants[] = {CLAP_ABI_CONSTANTS(CONSTANT)};
#undef CONSTANT
  for (size_t i = 0; i < COUNT(constants); i++) {
    if (strcmp(constants[i].name, name) == 0) return constants[i].value;
  }
  /* Usable as "unknown" only while no listed constant is negative; a constant of -1 would need
     another marker. */
  return -1;
}

const char* clap_abi_c_string(const char* name) {
#define STRING(constant, published) {#constant, constant},
  static const struct {
    const char* name;
    const char* text;
  } strings[] = {CLAP_ABI_STRINGS(STRING)};
#undef STRING
  for (size_t i = 0; i < COUNT(strings); i++) {
    if (strcmp(strings[i].name, name) == 0) return strings[i].text;
  }
  /* Callers must test for null before they compare the text. */
  return NULL;
}

void clap_abi_c_fill_param_value(clap_event_param_value_t* e) {
  /* Must come before the assignments, which it would otherwise wipe. It also clears the gaps
     between fields, such as the four bytes between param_id and cookie. */
  memset(e, 0, sizeof(*e));
  e->header.size = sizeof(*e);
  e->header.time = 300;
  e->header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  e->header.type = CLAP_EVENT_PARAM_VALUE;
  e->header.flags = CLAP_EVENT_IS_LIVE;
  e->param_id = 4;
  /* The event's own address serves as a pointer value that the reader can check without sharing
     another object. A copy of the event would still point at the original. */
  e->cookie = e;
  e->note_id = -1;
  e->port_index = -1;
  e->channel = -1;
  e->key = -1;
  /* -7.25 is a sum of powers of two (4 + 2 + 1 + 0.25, negated), so it is exact in a double and
     can be compared with plain equality. */
  e->value = -7.25;
}

void clap_abi_c_fill_x11_window(clap_window_t* w) {
  w->api = CLAP_WINDOW_API_X11;
  /* Selects the union member that goes with the api string set above. */
  w->x11 = 0x2a00017UL;
}
