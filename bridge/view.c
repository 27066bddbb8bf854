/* The plug view, its content scale face and its run-loop timers. Every IPlugView
 * method forwards to the core with the view handle; what stays here is what only
 * the C side can do: counting references, holding the host's frame and run loop,
 * and keeping each object alive for as long as the host may still call it. */
#include "bridge/view.h"

#include <stdlib.h>

#include "bridge/bridge.h"
#include "bridge/component.h"

static const Vst3IPlugViewVtbl view_vtable;
static const Vst3IPlugViewContentScaleSupportVtbl view_scale_vtable;
static const Vst3ITimerHandlerVtbl timer_vtable;

#define VIEW ((PlugView*)self)
#define SCALE_VIEW (((ViewScale*)self)->view)
#define TIMER ((PlugViewTimer*)self)

/* ---- IPlugView ------------------------------------------------------------ */

static tresult view_query_interface(void* self, const char* iid, void** obj) {
  PlugView* v = VIEW;
  if (obj == NULL) return kVst3InvalidArgument;
  *obj = NULL;
  if (iid == NULL) return kVst3InvalidArgument;
  void* face = NULL;
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IPlugView)) {
    face = v;
  } else if (v->scalable && vst3_iid_equal(iid, Vst3IID_IPlugViewContentScaleSupport)) {
    face = &v->scale;
  }
  if (face == NULL) return kVst3NoInterface;
  atomic_fetch_add(&v->references, 1);
  *obj = face;
  return kVst3ResultOk;
}

static uint32_t view_add_ref(void* self) { return atomic_fetch_add(&VIEW->references, 1) + 1; }

static uint32_t view_release(void* self) {
  PlugView* v = VIEW;
  uint32_t n = atomic_fetch_sub(&v->references, 1) - 1;
  if (n == 0) {
    /* The core removes an editor still attached (stopping its timers) while the
     * frame and the instance are still held. */
    CorePlugViewDestroy(v->coreView);
    if (v->frame != NULL) funknown_release(v->frame);
    funknown_release(v->owner);
    free(v);
  }
  return n;
}

static tresult view_supports_platform(void* self, FIDString type) {
  return CorePlugViewSupportsPlatform(VIEW->coreView, type);
}

static tresult view_attach(void* self, void* parent, FIDString type) {
  return CorePlugViewAttach(VIEW->coreView, (uint64_t)(uintptr_t)parent, type);
}

static tresult view_remove(void* self) { return CorePlugViewRemove(VIEW->coreView); }

static tresult view_wheel(void* self, float distance) { return CorePlugViewWheel(VIEW->coreView, distance); }

static tresult view_key_down(void* self, char16 key, int16_t keyCode, int16_t modifiers) {
  return CorePlugViewKey(VIEW->coreView, (int16_t)key, keyCode, modifiers, 1);
}

static tresult view_key_up(void* self, char16 key, int16_t keyCode, int16_t modifiers) {
  return CorePlugViewKey(VIEW->coreView, (int16_t)key, keyCode, modifiers, 0);
}

static tresult view_get_size(void* self, Vst3ViewRect* size) { return CorePlugViewGetSize(VIEW->coreView, size); }

static tresult view_resize(void* self, Vst3ViewRect* newSize) { return CorePlugViewResize(VIEW->coreView, newSize); }

static tresult view_focus(void* self, TBool state) { return CorePlugViewFocus(VIEW->coreView, (uint8_t)state); }

static tresult view_set_frame(void* self, Vst3IPlugFrame* frame) {
  PlugView* v = VIEW;
  if (frame == v->frame) return kVst3ResultOk;
  /* Reference the new frame before dropping the old one: a host may hand the
   * same object back through another interface pointer of its own. */
  if (frame != NULL) funknown_addRef(frame);
  Vst3IPlugFrame* old = v->frame;
  v->frame = frame;
  if (old != NULL) funknown_release(old);
  return kVst3ResultOk;
}

static tresult view_can_resize(void* self) { return CorePlugViewCanResize(VIEW->coreView); }

static tresult view_constrain_size(void* self, Vst3ViewRect* rect) {
  return CorePlugViewConstrainSize(VIEW->coreView, rect);
}

static const Vst3IPlugViewVtbl view_vtable = {
    view_query_interface, view_add_ref, view_release,  view_supports_platform, view_attach,
    view_remove,          view_wheel,   view_key_down, view_key_up,            view_get_size,
    view_resize,          view_focus,   view_set_frame, view_can_resize,       view_constrain_size,
};

/* ---- IPlugViewContentScaleSupport: one count with the view ------------------ */

static tresult view_scale_query(void* self, const char* iid, void** obj) {
  return view_query_interface(SCALE_VIEW, iid, obj);
}
static uint32_t view_scale_add_ref(void* self) { return view_add_ref(SCALE_VIEW); }
static uint32_t view_scale_release(void* self) { return view_release(SCALE_VIEW); }
static tresult view_scale_set(void* self, float factor) { return CorePlugViewScale(SCALE_VIEW->coreView, factor); }

static const Vst3IPlugViewContentScaleSupportVtbl view_scale_vtable = {
    view_scale_query,
    view_scale_add_ref,
    view_scale_release,
    view_scale_set,
};

/* ---- creation and the calls the core makes --------------------------------- */

PlugView* createPlugView(void* owner, uint64_t component) {
  PlugView* v = calloc(1, sizeof *v);
  if (v == NULL) return NULL;
  uint64_t handle = CoreEditControllerCreateView(component, v, &v->scalable);
  if (handle == 0) {
    free(v);
    return NULL;
  }
  v->coreView = (uintptr_t)handle;
  v->iface = &view_vtable;
  v->scale.iface = &view_scale_vtable;
  v->scale.view = v;
  v->owner = owner;
  atomic_store(&v->references, 1);
  funknown_addRef(owner);
  return v;
}

tresult requestPlugViewResize(PlugView* view, Vst3ViewRect* rect) {
  Vst3IPlugFrame* frame = view->frame;
  if (frame == NULL) return kVst3ResultFalse;
  /* The host may drop its frame or its last view reference from inside
   * resizeView; both stay valid until the call has returned. */
  funknown_addRef(frame);
  view_add_ref(view);
  tresult r = plugFrame_resizeView(frame, view, rect);
  funknown_release(frame);
  view_release(view);
  return r;
}

/* ---- ITimerHandler --------------------------------------------------------- */

static tresult timer_query(void* self, const char* iid, void** obj) {
  if (obj == NULL) return kVst3InvalidArgument;
  *obj = NULL;
  if (iid == NULL) return kVst3InvalidArgument;
  if (!vst3_iid_equal(iid, Vst3IID_FUnknown) && !vst3_iid_equal(iid, Vst3IID_ITimerHandler)) {
    return kVst3NoInterface;
  }
  atomic_fetch_add(&TIMER->references, 1);
  *obj = self;
  return kVst3ResultOk;
}

static uint32_t timer_add_ref(void* self) { return atomic_fetch_add(&TIMER->references, 1) + 1; }

static uint32_t timer_release(void* self) {
  uint32_t n = atomic_fetch_sub(&TIMER->references, 1) - 1;
  if (n == 0) free(self);
  return n;
}

static void timer_tick(void* self) {
  PlugViewTimer* t = TIMER;
  uint64_t id = atomic_load(&t->id);
  if (id == 0) return;
  /* The tick may stop this very timer; the object outlives the call. */
  timer_add_ref(t);
  CorePlugViewTimerTick(id);
  timer_release(t);
}

static const Vst3ITimerHandlerVtbl timer_vtable = {
    timer_query,
    timer_add_ref,
    timer_release,
    timer_tick,
};

PlugViewTimer* startPlugViewTimer(PlugView* view, uint64_t id, uint64_t milliseconds) {
  void* loop = plugFrame_queryRunLoop(view->frame);
  if (loop == NULL) return NULL;
  PlugViewTimer* t = calloc(1, sizeof *t);
  if (t == NULL) {
    funknown_release(loop);
    return NULL;
  }
  atomic_store(&t->id, (uintptr_t)id);
  t->iface = &timer_vtable;
  t->loop = loop;
  atomic_store(&t->references, 1);
  if (runLoop_registerTimer(loop, t, milliseconds) == kVst3ResultOk) return t;
  atomic_store(&t->id, 0);
  t->loop = NULL;
  timer_release(t);
  funknown_release(loop);
  return NULL;
}

void stopPlugViewTimer(PlugViewTimer* timer) {
  atomic_store(&timer->id, 0);
  void* loop = timer->loop;
  timer->loop = NULL;
  runLoop_unregisterTimer(loop, timer);
  funknown_release(loop);
  timer_release(timer);
}

tresult editor_invalid_argument(void) { return kVst3InvalidArgument; }
