/* IParameterChanges and IParamValueQueue: the host's sample-accurate parameter
 * changes for one process call. */
#ifndef QUIVERLINE_VST3_PARAMETER_CHANGES_H
#define QUIVERLINE_VST3_PARAMETER_CHANGES_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Describes parameter automation as two nested interfaces: a changes object hands out value queues
   by index, and a queue names one parameter and yields its points as pairs of sample offset and
   value. A reader takes the parameter count, fetches a queue, then loops over its point count.
   Calls go through the object's vtbl with the object itself passed as self. */
static const char Vst3IID_IParameterChanges[16] VST3_UNUSED = VST3_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
static const char Vst3IID_IParamValueQueue[16] VST3_UNUSED = VST3_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

typedef struct Vst3IParamValueQueueVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ ParamID (*getParameterId)(void* self);
  /* 4 */ int32_t (*getPointCount)(void* self);
  /* 5 */ tresult (*getPoint)(void* self, int32_t index, int32_t* sampleOffset, ParamValue* value);
  /* 6 */ tresult (*addPoint)(void* self, int32_t sampleOffset, ParamValue value, int32_t* index);
} Vst3IParamValueQueueVtbl;

typedef struct Vst3IParamValueQueue {
  /* Stays the first and only declared field: a C++ caller finds the method table through the
     pointer at offset 0. */
  const Vst3IParamValueQueueVtbl* vtbl;
} Vst3IParamValueQueue;

typedef struct Vst3IParameterChangesVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ int32_t (*getParameterCount)(void* self);
  /* 4 */ Vst3IParamValueQueue* (*getParameterData)(void* self, int32_t index);
  /* 5 */ Vst3IParamValueQueue* (*addParameterData)(void* self, const ParamID* id, int32_t* index);
} Vst3IParameterChangesVtbl;

typedef struct Vst3IParameterChanges {
  const Vst3IParameterChangesVtbl* vtbl;
} Vst3IParameterChanges;

/* The size checks catch a slot added or lost (7 slots are 56 bytes on x86-64) but not two swapped
   slots, so the order needs care when editing. */
VST3_STATIC_ASSERT(sizeof(Vst3IParamValueQueueVtbl) == 7 * sizeof(void*), "IParamValueQueue has 7 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IParameterChangesVtbl) == 6 * sizeof(void*), "IParameterChanges has 6 slots");

#ifdef __cplusplus
}
#endif

#endif
