/* Module entry points, the plug-in factory, and the small C functions through
 * which the core calls the host's interfaces. */
#include "bridge/bridge.h"

#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "bridge/component.h"

/* ---- module entry points ------------------------------------------------- */

MARLIN_EXPORT TBool marlinModuleEntry(void* libraryHandle) {
  (void)libraryHandle;
  /* Three entry points in this file call this without a guard, so one load of the module can reach
     it several times, from whichever entry point the host uses first. */
  CoreStartup();
  return 1;
}

MARLIN_EXPORT TBool marlinModuleExit(void) {
  CoreStartup();
  return 1;
}

/* The unprefixed exports forward to the prefixed ones, so a host that looks up either name gets
   the same factory object and shares its reference count. */
MARLIN_EXPORT TBool ModuleEntry(void* libraryHandle) { return marlinModuleEntry(libraryHandle); }
MARLIN_EXPORT TBool ModuleExit(void) { return marlinModuleExit(); }
MARLIN_EXPORT void* GetPluginFactory(void) { return marlinGetPluginFactory(); }

/* ---- the factory --------------------------------------------------------- */

typedef struct PluginFactory {
  /* Must stay the first field: a caller holding only the object's address reads the method table
     from its first word, just as HOST_TABLE does with the host's objects. */
  const Vst3IPluginFactoryVtbl* vtbl;
  _Atomic int32_t refCount;
} PluginFactory;

/* Holds no reference of its own. The count of 1 set at creation belongs to the caller that
   received the object, so the factory dies with its last outside reference and a later request
   builds another. */
static _Atomic(PluginFactory*) globalFactory = NULL;

static tresult factory_queryInterface(void* self, const char* iid, void** obj) {
  if (obj == NULL) return kVst3InvalidArgument;
  /* A null iid is not an argument error here: it falls through to the no-interface answer, with
     *obj cleared. */
  if (iid != NULL && (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IPluginFactory))) {
    atomic_fetch_add(&((PluginFactory*)self)->refCount, 1);
    *obj = self;
    return kVst3ResultOk;
  }
  *obj = NULL;
  return kVst3NoInterface;
}

static uint32_t factory_addRef(void* self) {
  /* atomic_fetch_add returns the old value, so 1 is added to report the new count: from 1 the call
     returns 2. */
  return (uint32_t)(atomic_fetch_add(&((PluginFactory*)self)->refCount, 1) + 1);
}

static uint32_t factory_release(void* self) {
  PluginFactory* f = (PluginFactory*)self;
  int32_t n = atomic_fetch_sub(&f->refCount, 1) - 1;
  if (n == 0) {
    PluginFactory* expected = f;
    /* Unpublish before freeing, and only if the global still names this object. A thread in
       marlinGetPluginFactory that saw the count at zero may already have cleared it or published a
       new factory, which must not be wiped out. */
    atomic_compare_exchange_strong(&globalFactory, &expected, NULL);
    free(f);
  }
  /* n is a local copy, so nothing is read from f after it may have been freed. */
  return (uint32_t)n;
}

static tresult factory_getFactoryInfo(void* self, Vst3PFactoryInfo* info) {
  (void)self;
  if (info == NULL) return kVst3InvalidArgument;
  /* No buffer sizes are passed, so the core has to keep its strings within the array lengths of
     Vst3PFactoryInfo. */
  CoreGetFactoryInfo(info->vendor, info->url, info->email, &info->flags);
  return kVst3ResultOk;
}

static int32_t factory_countClasses(void* self) {
  (void)self;
  return CoreCountClasses();
}

static tresult factory_getClassInfo(void* self, int32_t index, Vst3PClassInfo* info) {
  (void)self;
  if (info == NULL) return kVst3InvalidArgument;
  /* Cleared before the core judges the index, so whatever the core leaves unwritten, on success or
     refusal, reads as zero. The index is not range-checked here; the core's result goes straight
     back to the host. */
  memset(info, 0, sizeof *info);
  return CoreGetClassInfo(index, info->cid, &info->cardinality, info->category, info->name);
}

static tresult factory_createInstance(void* self, const char* cid, const char* iid, void** obj) {
  (void)self;
  if (obj == NULL) return kVst3InvalidArgument;
  *obj = NULL;
  /* *obj is already null at this point, so each failure from here on leaves the host with a null
     pointer and not a stale one. */
  if (cid == NULL || iid == NULL) return kVst3InvalidArgument;
  void* instance = CoreCreateInstance(cid);
  if (instance == NULL) return kVst3NoInterface;
  tresult r = component_queryInterface(instance, iid, obj);
  /* Drops the creation reference: after a successful query the host holds the
   * only one; after a failed one this was the last and the instance is gone. */
  component_release(instance);
  if (r != kVst3ResultOk) {
    *obj = NULL;
    /* Whatever code the query failed with, the host is told only that the interface is missing. */
    return kVst3NoInterface;
  }
  return kVst3ResultOk;
}

/* The entries are positional: their order must match the fields of Vst3IPluginFactoryVtbl, because
   the host calls by slot. */
static const Vst3IPluginFactoryVtbl factoryVtbl = {
    factory_queryInterface, factory_addRef,       factory_release,        factory_getFactoryInfo,
    factory_countClasses,   factory_getClassInfo, factory_createInstance,
};

/* Returns the shared factory with one reference added for the caller, or null when memory runs
   out. If two threads both find no factory, both allocate; one publishes with count 1, the other
   frees its copy, loops, and takes the published one from 1 to 2. */
MARLIN_EXPORT void* marlinGetPluginFactory(void) {
  CoreStartup();
  for (;;) {
    PluginFactory* f = atomic_load(&globalFactory);
    if (f != NULL) {
      /* Take a reference only while the count is live: a concurrent last release
       * may be freeing this object, in which case a fresh one is made below. */
      int32_t n = atomic_load(&f->refCount);
      while (n > 0) {
        /* On failure the exchange reloads n with the current count, so the loop retries with a
           fresh value and stops once that value is 0. A plain increment could revive an object
           already being freed. */
        if (atomic_compare_exchange_weak(&f->refCount, &n, n + 1)) return f;
      }
      PluginFactory* expected = f;
      /* The releasing thread clears the pointer too; whichever comes first succeeds and the
         other's exchange does nothing. The next pass then finds null or a newer factory. */
      atomic_compare_exchange_strong(&globalFactory, &expected, NULL);
      continue;
    }
    PluginFactory* fresh = calloc(1, sizeof *fresh);
    if (fresh == NULL) return NULL;
    fresh->vtbl = &factoryVtbl;
    /* The table and the count are set before the exchange below, since other threads can use the
       object as soon as it is published. */
    atomic_store(&fresh->refCount, 1);
    PluginFactory* expected = NULL;
    if (atomic_compare_exchange_strong(&globalFactory, &expected, fresh)) return fresh;
    free(fresh); /* another thread published first: share its object */
  }
}

/* ---- host interfaces called by the core ----------------------------------- */

#define HOST_TABLE(obj, type) ((obj) != NULL ? ((const type* const*)(obj))[0] : NULL)

/* The wrappers from here on share one pattern: a null object yields a null table, and a null table
   or an empty slot ends the call with a fallback result instead of a jump through null. */
void funknown_addRef(void* object) {
  const Vst3FUnknownVtbl* t = HOST_TABLE(object, Vst3FUnknownVtbl);
  if (t != NULL && t->addRef != NULL) t->addRef(object);
}

void funknown_release(void* object) {
  const Vst3FUnknownVtbl* t = HOST_TABLE(object, Vst3FUnknownVtbl);
  if (t != NULL && t->release != NULL) t->release(object);
}

/* VST 3 expects the performEdit calls of one gesture between beginEdit and endEdit for the same
   id. Nothing here enforces that order, so the caller must. */
tresult componentHandler_beginEdit(void* handler, uint32_t id) {
  const Vst3IComponentHandlerVtbl* t = HOST_TABLE(handler, Vst3IComponentHandlerVtbl);
  if (t == NULL || t->beginEdit == NULL) return kVst3ResultFalse;
  return t->beginEdit(handler, id);
}

tresult componentHandler_performEdit(void* handler, uint32_t id, double value) {
  const Vst3IComponentHandlerVtbl* t = HOST_TABLE(handler, Vst3IComponentHandlerVtbl);
  if (t == NULL || t->performEdit == NULL) return kVst3ResultFalse;
  return t->performEdit(handler, id, value);
}

tresult componentHandler_endEdit(void* handler, uint32_t id) {
  const Vst3IComponentHandlerVtbl* t = HOST_TABLE(handler, Vst3IComponentHandlerVtbl);
  if (t == NULL || t->endEdit == NULL) return kVst3ResultFalse;
  return t->endEdit(handler, id);
}

/* The host's answer to the restart request is dropped, so the core cannot learn from this call
   whether it was honoured. */
void componentHandler_latencyChanged(void* handler) {
  const Vst3IComponentHandlerVtbl* t = HOST_TABLE(handler, Vst3IComponentHandlerVtbl);
  if (t == NULL || t->restartComponent == NULL) return;
  t->restartComponent(handler, kVst3LatencyChanged);
}

void componentHandler_paramValuesChanged(void* handler) {
  const Vst3IComponentHandlerVtbl* t = HOST_TABLE(handler, Vst3IComponentHandlerVtbl);
  if (t == NULL || t->restartComponent == NULL) return;
  t->restartComponent(handler, kVst3ParamValuesChanged);
}

tresult componentHandler_setDirty(void* handler) {
  const Vst3IComponentHandlerVtbl* t = HOST_TABLE(handler, Vst3IComponentHandlerVtbl);
  if (t == NULL || t->queryInterface == NULL) return kVst3NotImplemented;
  void* second = NULL;
  /* The interface is optional and is asked for on each call, with nothing cached. A host that
     reports success but hands back null is treated as not having it. */
  if (t->queryInterface(handler, Vst3IID_IComponentHandler2, &second) != kVst3ResultOk || second == NULL) {
    return kVst3NotImplemented;
  }
  const Vst3IComponentHandler2Vtbl* t2 = HOST_TABLE(second, Vst3IComponentHandler2Vtbl);
  tresult r = kVst3NotImplemented;
  if (t2 != NULL && t2->setDirty != NULL) r = t2->setDirty(second, 1);
  /* Gives back the reference the query added, also when the setDirty slot was empty. */
  funknown_release(second);
  return r;
}

/* When the call is refused here, *done is left untouched, so the caller must check the result or
   set the count beforehand. */
tresult bstream_read(void* stream, void* buffer, int32_t n, int32_t* done) {
  const Vst3IBStreamVtbl* t = HOST_TABLE(stream, Vst3IBStreamVtbl);
  if (t == NULL || t->read == NULL) return kVst3ResultFalse;
  return t->read(stream, buffer, n, done);
}

tresult bstream_write(void* stream, const void* buffer, int32_t n, int32_t* done) {
  const Vst3IBStreamVtbl* t = HOST_TABLE(stream, Vst3IBStreamVtbl);
  if (t == NULL || t->write == NULL) return kVst3ResultFalse;
  /* The cast only drops const to fit the table's signature. */
  return t->write(stream, (void*)buffer, n, done);
}

tresult bstream_seek(void* stream, int64_t pos, int32_t mode, int64_t* result) {
  const Vst3IBStreamVtbl* t = HOST_TABLE(stream, Vst3IBStreamVtbl);
  if (t == NULL || t->seek == NULL) return kVst3ResultFalse;
  return t->seek(stream, pos, mode, result);
}

tresult bstream_tell(void* stream, int64_t* pos) {
  const Vst3IBStreamVtbl* t = HOST_TABLE(stream, Vst3IBStreamVtbl);
  if (t == NULL || t->tell == NULL) return kVst3ResultFalse;
  return t->tell(stream, pos);
}

/* A missing list counts as empty, so a loop over its parameters simply does not run. */
int32_t parameterChanges_getParameterCount(void* changes) {
  const Vst3IParameterChangesVtbl* t = HOST_TABLE(changes, Vst3IParameterChangesVtbl);
  if (t == NULL || t->getParameterCount == NULL) return 0;
  return t->getParameterCount(changes);
}

void* parameterChanges_getParameterData(void* changes, int32_t index) {
  const Vst3IParameterChangesVtbl* t = HOST_TABLE(changes, Vst3IParameterChangesVtbl);
  if (t == NULL || t->getParameterData == NULL) return NULL;
  return t->getParameterData(changes, index);
}

/* The fallback 0 can also be a real id, so it does not by itself tell the caller that the queue
   was missing. */
uint32_t paramValueQueue_getParameterId(void* queue) {
  const Vst3IParamValueQueueVtbl* t = HOST_TABLE(queue, Vst3IParamValueQueueVtbl);
  if (t == NULL || t->getParameterId == NULL) return 0;
  return t->getParameterId(queue);
}

int32_t paramValueQueue_getPointCount(void* queue) {
  const Vst3IParamValueQueueVtbl* t = HOST_TABLE(queue, Vst3IParamValueQueueVtbl);
  if (t == NULL || t->getPointCount == NULL) return 0;
  return t->getPointCount(queue);
}

tresult paramValueQueue_getPoint(void* queue, int32_t index, int32_t* sampleOffset, double* value) {
  const Vst3IParamValueQueueVtbl* t = HOST_TABLE(queue, Vst3IParamValueQueueVtbl);
  if (t == NULL || t->getPoint == NULL) return kVst3ResultFalse;
  return t->getPoint(queue, index, sampleOffset, value);
}

void* parameterChanges_addParameterData(void* changes, uint32_t id, int32_t* index) {
  const Vst3IParameterChangesVtbl* t = HOST_TABLE(changes, Vst3IParameterChangesVtbl);
  if (t == NULL || t->addParameterData == NULL) return NULL;
  /* The interface takes the id by address, so it is given a local copy that lives only for this
     call. */
  ParamID wanted = id;
  return t->addParameterData(changes, &wanted, index);
}

tresult paramValueQueue_addPoint(void* queue, int32_t sampleOffset, double value, int32_t* index) {
  const Vst3IParamValueQueueVtbl* t = HOST_TABLE(queue, Vst3IParamValueQueueVtbl);
  if (t == NULL || t->addPoint == NULL) return kVst3ResultFalse;
  return t->addPoint(queue, sampleOffset, value, index);
}

int32_t eventList_getEventCount(void* list) {
  const Vst3IEventListVtbl* t = HOST_TABLE(list, Vst3IEventListVtbl);
  if (t == NULL || t->getEventCount == NULL) return 0;
  return t->getEventCount(list);
}

tresult eventList_getEvent(void* list, int32_t index, Vst3Event* event) {
  const Vst3IEventListVtbl* t = HOST_TABLE(list, Vst3IEventListVtbl);
  if (t == NULL || t->getEvent == NULL) return kVst3ResultFalse;
  return t->getEvent(list, index, event);
}

tresult eventList_addEvent(void* list, Vst3Event* event) {
  const Vst3IEventListVtbl* t = HOST_TABLE(list, Vst3IEventListVtbl);
  if (t == NULL || t->addEvent == NULL) return kVst3ResultFalse;
  return t->addEvent(list, event);
}

tresult plugFrame_resizeView(void* frame, void* view, Vst3ViewRect* rect) {
  const Vst3IPlugFrameVtbl* t = HOST_TABLE(frame, Vst3IPlugFrameVtbl);
  if (t == NULL || t->resizeView == NULL) return kVst3ResultFalse;
  return t->resizeView(frame, (Vst3IPlugView*)view, rect);
}

/* A run loop returned here carries the reference added by the query, which the caller gives back
   with funknown_release. Null means the frame offers none. */
void* plugFrame_queryRunLoop(void* frame) {
  const Vst3FUnknownVtbl* t = HOST_TABLE(frame, Vst3FUnknownVtbl);
  if (t == NULL || t->queryInterface == NULL) return NULL;
  void* runLoop = NULL;
  if (t->queryInterface(frame, Vst3IID_IRunLoop, &runLoop) != kVst3ResultOk) return NULL;
  return runLoop;
}

tresult runLoop_registerTimer(void* runLoop, void* handler, uint64_t milliseconds) {
  const Vst3IRunLoopVtbl* t = HOST_TABLE(runLoop, Vst3IRunLoopVtbl);
  if (t == NULL || t->registerTimer == NULL) return kVst3ResultFalse;
  return t->registerTimer(runLoop, (Vst3ITimerHandler*)handler, milliseconds);
}

/* No timer id exists: the handler pointer identifies the timer, so it must be the one given to
   runLoop_registerTimer. */
tresult runLoop_unregisterTimer(void* runLoop, void* handler) {
  const Vst3IRunLoopVtbl* t = HOST_TABLE(runLoop, Vst3IRunLoopVtbl);
  if (t == NULL || t->unregisterTimer == NULL) return kVst3ResultFalse;
  return t->unregisterTimer(runLoop, (Vst3ITimerHandler*)handler);
}
