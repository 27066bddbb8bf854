/* Declarations shared by the bridge and the core: the module entry points, the
 * factory's core functions and the bridge's host-interface helpers. Every core
 * function named here is implemented by the core's exported call layer, which
 * contains every failure: none of them ever unwinds into C. */
#ifndef QUIVERLINE_BRIDGE_BRIDGE_H
#define QUIVERLINE_BRIDGE_BRIDGE_H

#include <stdint.h>

#include "vst3/vst3.h"

#ifdef __cplusplus
extern "C" {
#endif

#define MARLIN_EXPORT __attribute__((visibility("default")))

/* Module entry points. */
MARLIN_EXPORT void* marlinGetPluginFactory(void);
MARLIN_EXPORT TBool marlinModuleEntry(void* libraryHandle);
MARLIN_EXPORT TBool marlinModuleExit(void);

/* Core start-up: registers the product; safe to call any number of times. */
void CoreStartup(void);

/* Factory. */
void CoreGetFactoryInfo(char* vendor, char* url, char* email, int32_t* flags);
int32_t CoreCountClasses(void);
tresult CoreGetClassInfo(int32_t index, char* cid, int32_t* cardinality, char* category, char* name);
void* CoreCreateInstance(const char* cid);

/* Host component handler calls; each answers its fallback for a null handler,
 * table or entry. */
tresult componentHandler_beginEdit(void* handler, uint32_t id);
tresult componentHandler_performEdit(void* handler, uint32_t id, double value);
tresult componentHandler_endEdit(void* handler, uint32_t id);
void componentHandler_latencyChanged(void* handler);
/* restartComponent(kParamValuesChanged): the host reads every parameter again. */
void componentHandler_paramValuesChanged(void* handler);
tresult componentHandler_setDirty(void* handler);
void funknown_addRef(void* object);
void funknown_release(void* object);

/* Host streams. */
tresult bstream_read(void* stream, void* buffer, int32_t n, int32_t* done);
tresult bstream_write(void* stream, const void* buffer, int32_t n, int32_t* done);
tresult bstream_seek(void* stream, int64_t pos, int32_t mode, int64_t* result);
tresult bstream_tell(void* stream, int64_t* pos);

/* Host parameter changes and events (audio thread). */
int32_t parameterChanges_getParameterCount(void* changes);
void* parameterChanges_getParameterData(void* changes, int32_t index);
uint32_t paramValueQueue_getParameterId(void* queue);
int32_t paramValueQueue_getPointCount(void* queue);
tresult paramValueQueue_getPoint(void* queue, int32_t index, int32_t* sampleOffset, double* value);
/* Output parameter changes: the host's queue for the parameter (NULL when it gives
 * none), and one point appended to it. */
void* parameterChanges_addParameterData(void* changes, uint32_t id, int32_t* index);
tresult paramValueQueue_addPoint(void* queue, int32_t sampleOffset, double value, int32_t* index);
int32_t eventList_getEventCount(void* list);
tresult eventList_getEvent(void* list, int32_t index, Vst3Event* event);
tresult eventList_addEvent(void* list, Vst3Event* event);

/* Host plug frame and run loop (editor thread). */
tresult plugFrame_resizeView(void* frame, void* view, Vst3ViewRect* rect);
void* plugFrame_queryRunLoop(void* frame);
tresult runLoop_registerTimer(void* runLoop, void* handler, uint64_t milliseconds);
tresult runLoop_unregisterTimer(void* runLoop, void* handler);

#ifdef __cplusplus
}
#endif

#endif
