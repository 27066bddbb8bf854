/* IUnitInfo (plug-in) with its unit and program-list records, and the host's
 * IUnitHandler. */
#ifndef QUIVERLINE_VST3_UNIT_INFO_H
#define QUIVERLINE_VST3_UNIT_INFO_H

#include "vst3/funknown.h"
#include "vst3/stream.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Describes how a plug-in presents its parameters as a tree of units and its presets as program
   lists. The host reads counts, then records by index, and takes from those records the IDs that
   later calls need. A unit record points to its parent unit and to a program list by ID, which
   ties the two kinds of record together. IUnitHandler runs the other way and lets the plug-in
   report a changed unit selection or program list. */
static const char Vst3IID_IUnitInfo[16] VST3_UNUSED = VST3_IID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
static const char Vst3IID_IUnitHandler[16] VST3_UNUSED = VST3_IID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);

enum {
  kVst3RootUnitId = 0,
  /* The three constants below share the value -1, so its meaning depends on the field or argument
     that holds it: no parent, no program list, or, as a program index, all programs of a list. */
  kVst3NoParentUnitId = -1,
  kVst3NoProgramListId = -1,
  kVst3AllProgramInvalid = -1
};

/* The tree is stored as links to parents: the root has ID 0 and the parent value -1. A unit
   without programs carries kVst3NoProgramListId in its last field. */
typedef struct Vst3UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
} Vst3UnitInfo;

typedef struct Vst3ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32_t programCount;
} Vst3ProgramListInfo;

/* Two 4-byte IDs, a 256-byte name and a 4-byte list ID: 4 + 4 + 256 + 4 = 268. Every field aligns
   to 4 bytes or less, so no padding appears. */
VST3_STATIC_ASSERT(sizeof(Vst3UnitInfo) == 268, "UnitInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3UnitInfo, parentUnitId) == 4, "UnitInfo.parentUnitId");
VST3_STATIC_ASSERT(offsetof(Vst3UnitInfo, name) == 8, "UnitInfo.name");
VST3_STATIC_ASSERT(offsetof(Vst3UnitInfo, programListId) == 264, "UnitInfo.programListId");
/* Here 4 + 256 + 4 = 264, which puts programCount at offset 260. */
VST3_STATIC_ASSERT(sizeof(Vst3ProgramListInfo) == 264, "ProgramListInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3ProgramListInfo, name) == 4, "ProgramListInfo.name");
VST3_STATIC_ASSERT(offsetof(Vst3ProgramListInfo, programCount) == 260, "ProgramListInfo.programCount");

/* Index and ID are both 32-bit integers and easy to mix up: getUnitInfo and getProgramListInfo
   take a position from 0 to the count minus one, whereas the program calls take the list ID found
   in the record. The compiler accepts either in place of the other. */
typedef struct Vst3IUnitInfoVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ int32_t (*getUnitCount)(void* self);
  /* 4 */ tresult (*getUnitInfo)(void* self, int32_t unitIndex, Vst3UnitInfo* info);
  /* 5 */ int32_t (*getProgramListCount)(void* self);
  /* 6 */ tresult (*getProgramListInfo)(void* self, int32_t listIndex, Vst3ProgramListInfo* info);
  /* The char16 outputs below are String128 buffers. */
  /* 7 */ tresult (*getProgramName)(void* self, ProgramListID listId, int32_t programIndex, char16* name);
  /* 8 */ tresult (*getProgramInfo)(void* self, ProgramListID listId, int32_t programIndex, FIDString attributeId,
                                    char16* attributeValue);
  /* 9 */ tresult (*hasProgramPitchNames)(void* self, ProgramListID listId, int32_t programIndex);
  /* 10 */ tresult (*getProgramPitchName)(void* self, ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                         char16* name);
  /* 11 */ UnitID (*getSelectedUnit)(void* self);
  /* 12 */ tresult (*selectUnit)(void* self, UnitID unitId);
  /* 13 */ tresult (*getUnitByBus)(void* self, MediaType type, BusDirection dir, int32_t busIndex, int32_t channel,
                                  UnitID* unitId);
  /* 14 */ tresult (*setUnitProgramData)(void* self, int32_t listOrUnitId, int32_t programIndex, Vst3IBStream* data);
} Vst3IUnitInfoVtbl;

typedef struct Vst3IUnitInfo {
  const Vst3IUnitInfoVtbl* vtbl;
} Vst3IUnitInfo;

typedef struct Vst3IUnitHandlerVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*notifyUnitSelection)(void* self, UnitID unitId);
  /* 4 */ tresult (*notifyProgramListChange)(void* self, ProgramListID listId, int32_t programIndex);
} Vst3IUnitHandlerVtbl;

typedef struct Vst3IUnitHandler {
  const Vst3IUnitHandlerVtbl* vtbl;
} Vst3IUnitHandler;

/* The table sizes are 120 and 40 bytes with 8-byte pointers. Swapped slots would pass, so the
   numbered order has to be kept by hand. */
VST3_STATIC_ASSERT(sizeof(Vst3IUnitInfoVtbl) == 15 * sizeof(void*), "IUnitInfo has 15 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IUnitHandlerVtbl) == 5 * sizeof(void*), "IUnitHandler has 5 slots");

#ifdef __cplusplus
}
#endif

#endif
