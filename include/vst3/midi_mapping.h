/* IMidiMapping: which parameter a MIDI controller of an event input drives. */
#ifndef QUIVERLINE_VST3_MIDI_MAPPING_H
#define QUIVERLINE_VST3_MIDI_MAPPING_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char Vst3IID_IMidiMapping[16] VST3_UNUSED = VST3_IID(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);

/* Controller numbers: 0-127 are MIDI CCs, then two pseudo-controllers. The
 * numbers from kVst3CtrlProgramChange on appear only in LegacyMIDICCOutEvent,
 * never in getMidiControllerAssignment. */
enum {
  kVst3AfterTouch = 128,
  kVst3PitchBend = 129,
  kVst3CountCtrlNumber = 130,
  kVst3CtrlProgramChange = 130,
  kVst3CtrlPolyPressure = 131,
  kVst3CtrlQuarterFrame = 132
};

typedef struct Vst3IMidiMappingVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*getMidiControllerAssignment)(void* self, int32_t busIndex, int16_t channel,
                                                 CtrlNumber midiControllerNumber, ParamID* id);
} Vst3IMidiMappingVtbl;

typedef struct Vst3IMidiMapping {
  const Vst3IMidiMappingVtbl* vtbl;
} Vst3IMidiMapping;

VST3_STATIC_ASSERT(sizeof(Vst3IMidiMappingVtbl) == 4 * sizeof(void*), "IMidiMapping has 4 slots");

#ifdef __cplusplus
}
#endif

#endif
