/* The plug view the edit controller hands out for "editor", its content scale
 * face, and the timer objects it registers with the host's run loop. The C side
 * holds the host's objects (owner, frame, run loop) and their references; the core
 * holds the editor and decides every answer. */
#ifndef QUIVERLINE_BRIDGE_VIEW_H
#define QUIVERLINE_BRIDGE_VIEW_H

#include <stdint.h>

#include "vst3/vst3.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PlugView PlugView;
typedef struct PlugViewTimer PlugViewTimer;

#ifndef __cplusplus
#include <stdatomic.h>

typedef struct ViewScale {
  const Vst3IPlugViewContentScaleSupportVtbl* iface;
  PlugView* view;
} ViewScale;

struct PlugView {
  const Vst3IPlugViewVtbl* iface;
  ViewScale scale;
  _Atomic uint32_t references;
  uintptr_t coreView;
  void* owner;           /* the instance's IEditController face, one reference held */
  Vst3IPlugFrame* frame; /* the host's frame, one reference held; may be null */
  TBool scalable;        /* set by the core when the editor takes a content scale */
};

struct PlugViewTimer {
  const Vst3ITimerHandlerVtbl* iface;
  void* loop; /* the host's IRunLoop, one reference held while registered */
  _Atomic uint32_t references;
  _Atomic uintptr_t id; /* the core's tick handle; 0 once stopped */
};
#endif

/* A new view for the instance: owner is its edit-controller face, component its
 * handle. Null when the core has no editor for it or memory runs out. */
PlugView* createPlugView(void* owner, uint64_t component);

/* Asks the host's frame to resize the view; kResultFalse without a frame. The view
 * may be destroyed here when the host released it meanwhile. */
tresult requestPlugViewResize(PlugView* view, Vst3ViewRect* rect);

/* Registers a timer calling the core's tick handle id every period milliseconds
 * with the run loop of the view's frame. Null without frame or run loop, or when
 * the host refuses. */
PlugViewTimer* startPlugViewTimer(PlugView* view, uint64_t id, uint64_t milliseconds);

/* Ends a timer: a tick already on its way does nothing, the host forgets it, and
 * the object goes with its last reference. */
void stopPlugViewTimer(PlugViewTimer* timer);

tresult editor_invalid_argument(void);

#ifdef __cplusplus
}
#endif

#endif
