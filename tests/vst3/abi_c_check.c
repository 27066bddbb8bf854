/* Compiled as C11: proves the declarations are valid C (their static asserts
 * run here too) and lets the C++ test compare what each language sees. */
#include <string.h>

#include "vst3/vst3.h"
#include "abi_c_check.h"

/* Names are matched exactly and without the Vst3 prefix, so "Event" is found and "Vst3Event" gives
   0. The name must not be null, since strcmp reads it. */
size_t abi_c_record_size(const char* name) {
  static const struct {
    const char* name;
    size_t size;
  } sizes[] = {
      {"PFactoryInfo", sizeof(Vst3PFactoryInfo)},
      {"PClassInfo", sizeof(Vst3PClassInfo)},
      {"PClassInfo2", sizeof(Vst3PClassInfo2)},
      {"PClassInfoW", sizeof(Vst3PClassInfoW)},
      {"BusInfo", sizeof(Vst3BusInfo)},
      {"RoutingInfo", sizeof(Vst3RoutingInfo)},
      {"ProcessSetup", sizeof(Vst3ProcessSetup)},
      {"AudioBusBuffers", sizeof(Vst3AudioBusBuffers)},
      {"ProcessContext", sizeof(Vst3ProcessContext)},
      {"ProcessData", sizeof(Vst3ProcessData)},
      {"Event", sizeof(Vst3Event)},
      {"ParameterInfo", sizeof(Vst3ParameterInfo)},
      {"UnitInfo", sizeof(Vst3UnitInfo)},
      {"ProgramListInfo", sizeof(Vst3ProgramListInfo)},
      {"ViewRect", sizeof(Vst3ViewRect)},
  };
  for (size_t i = 0; i < sizeof(sizes) / sizeof(sizes[0]); i++) {
    if (strcmp(sizes[i].name, name) == 0) return sizes[i].size;
  }
  return 0;
}

void abi_c_fill_note_on(Vst3Event* e) {
  /* Clears the union bytes that the note does not use, so the caller may pass an uninitialized
     event. */
  memset(e, 0, sizeof(*e));
  /* The field values differ from one another, so a swapped or shifted field shows up. The
     fractions are exact in binary and can be compared with ==. */
  e->busIndex = 1;
  e->sampleOffset = 17;
  e->ppqPosition = 2.5;
  e->flags = kVst3IsLive;
  e->type = kVst3NoteOnEvent;
  e->noteOn.channel = 3;
  e->noteOn.pitch = 64;
  e->noteOn.tuning = -12.5f;
  e->noteOn.velocity = 0.75f;
  e->noteOn.length = 480;
  e->noteOn.noteId = -1000;
}

const char* abi_c_iid_component(void) { return Vst3IID_IComponent; }
