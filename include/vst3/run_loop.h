/* IRunLoop (host) with ITimerHandler and IEventHandler (plug-in): Linux has no
 * global GUI loop, so the host lends its own. */
#ifndef QUIVERLINE_VST3_RUN_LOOP_H
#define QUIVERLINE_VST3_RUN_LOOP_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares how a plug-in gets called back from the host's event loop. The plug-in supplies a
   handler object and registers it with IRunLoop, either with a timer interval or with a file
   descriptor; the loop then calls onTimer or onFDIsSet through the handler's own table.
   Unregistering names the handler alone, so the same pointer has to be kept from registration on. */
static const char Vst3IID_IRunLoop[16] VST3_UNUSED = VST3_IID(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
static const char Vst3IID_ITimerHandler[16] VST3_UNUSED = VST3_IID(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
static const char Vst3IID_IEventHandler[16] VST3_UNUSED = VST3_IID(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

typedef struct Vst3ITimerHandlerVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ void (*onTimer)(void* self);
} Vst3ITimerHandlerVtbl;

typedef struct Vst3ITimerHandler {
  const Vst3ITimerHandlerVtbl* vtbl;
} Vst3ITimerHandler;

/* The ready descriptor is passed to the call, so one handler object can tell several registered
   descriptors apart. */
typedef struct Vst3IEventHandlerVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ void (*onFDIsSet)(void* self, FileDescriptor fd);
} Vst3IEventHandlerVtbl;

typedef struct Vst3IEventHandler {
  const Vst3IEventHandlerVtbl* vtbl;
} Vst3IEventHandler;

/* The host may hold a counted reference to a registered handler until it is
 * unregistered, so a handler needs working addRef/release. */
typedef struct Vst3IRunLoopVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*registerEventHandler)(void* self, Vst3IEventHandler* handler, FileDescriptor fd);
  /* 4 */ tresult (*unregisterEventHandler)(void* self, Vst3IEventHandler* handler);
  /* 5 */ tresult (*registerTimer)(void* self, Vst3ITimerHandler* handler, TimerInterval milliseconds);
  /* 6 */ tresult (*unregisterTimer)(void* self, Vst3ITimerHandler* handler);
} Vst3IRunLoopVtbl;

/* A pointer to this struct is what a successful query for the run loop ID yields; methods are
   reached through vtbl, with the same pointer passed as self. */
typedef struct Vst3IRunLoop {
  const Vst3IRunLoopVtbl* vtbl;
} Vst3IRunLoop;

/* Both handler tables have 4 slots and differ only in the last one's signature, so these checks
   cannot notice one being used in place of the other. */
VST3_STATIC_ASSERT(sizeof(Vst3ITimerHandlerVtbl) == 4 * sizeof(void*), "ITimerHandler has 4 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IEventHandlerVtbl) == 4 * sizeof(void*), "IEventHandler has 4 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IRunLoopVtbl) == 7 * sizeof(void*), "IRunLoop has 7 slots");

#ifdef __cplusplus
}
#endif

#endif
