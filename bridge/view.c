/* The plug view: IPlugView and IPlugViewContentScaleSupport on one record. It keeps
 * one reference on its instance through the edit-controller face for as long as it
 * lives, and forwards every method to the core with its view handle. */
#include "bridge/view.h"

#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>

#include "bridge/bridge.h"
#include "bridge/component.h"

typedef struct PlugView PlugView;

typedef struct ContentScaleInterface {
  const Vst3IPlugViewContentScaleSupportVtbl* lpVtbl;
  PlugView* view;
} ContentScaleInterface;

struct PlugView {
  const Vst3IPlugViewVtbl* lpVtbl;
  ContentScaleInterface contentScale;
  _Atomic int32_t refCount;
  uint64_t coreView;
  void* controller; /* the instance's edit-controller face, one reference held */
  uint8_t scalable;
};

#define VIEW ((PlugView*)self)
#define SCALE_OWNER (((ContentScaleInterface*)self)->view)

static tresult view_queryInterface(void* self, const char* iid, void** obj) {
  PlugView* v = VIEW;
  if (obj == NULL) return kVst3InvalidArgument;
  void* face = NULL;
  if (iid != NULL && (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IPlugView))) {
    face = v;
  } else if (iid != NULL && v->scalable && vst3_iid_equal(iid, Vst3IID_IPlugViewContentScaleSupport)) {
    face = &v->contentScale;
  }
  if (face == NULL) {
    *obj = NULL;
    return kVst3NoInterface;
  }
  atomic_fetch_add(&v->refCount, 1);
  *obj = face;
  return kVst3ResultOk;
}

static uint32_t view_addRef(void* self) { return (uint32_t)(atomic_fetch_add(&VIEW->refCount, 1) + 1); }

static uint32_t view_release(void* self) {
  PlugView* v = VIEW;
  int32_t n = atomic_fetch_sub(&v->refCount, 1) - 1;
  if (n == 0) {
    CorePlugViewDestroy(v->coreView);
    funknown_release(v->controller);
    free(v);
  }
  return (uint32_t)n;
}

static tresult view_isPlatformTypeSupported(void* self, FIDString type) {
  return CorePlugViewSupportsPlatform(VIEW->coreView, type);
}
static tresult view_attached(void* self, void* parent, FIDString type) {
  return CorePlugViewAttach(VIEW->coreView, (uint64_t)(uintptr_t)parent, type);
}
static tresult view_removed(void* self) { return CorePlugViewRemove(VIEW->coreView); }
static tresult view_onWheel(void* self, float distance) { return CorePlugViewWheel(VIEW->coreView, distance); }
static tresult view_onKeyDown(void* self, char16 key, int16_t keyCode, int16_t modifiers) {
  return CorePlugViewKey(VIEW->coreView, (int16_t)key, keyCode, modifiers, 1);
}
static tresult view_onKeyUp(void* self, char16 key, int16_t keyCode, int16_t modifiers) {
  return CorePlugViewKey(VIEW->coreView, (int16_t)key, keyCode, modifiers, 0);
}
static tresult view_getSize(void* self, Vst3ViewRect* size) { return CorePlugViewGetSize(VIEW->coreView, size); }
static tresult view_onSize(void* self, Vst3ViewRect* newSize) { return CorePlugViewResize(VIEW->coreView, newSize); }
static tresult view_onFocus(void* self, TBool state) { return CorePlugViewFocus(VIEW->coreView, (uint8_t)state); }
static tresult view_setFrame(void* self, Vst3IPlugFrame* frame);
static tresult view_canResize(void* self) { return CorePlugViewCanResize(VIEW->coreView); }
static tresult view_checkSizeConstraint(void* self, Vst3ViewRect* rect) {
  return CorePlugViewConstrainSize(VIEW->coreView, rect);
}

static const Vst3IPlugViewVtbl viewVtbl = {
    view_queryInterface, view_addRef,    view_release,  view_isPlatformTypeSupported, view_attached,
    view_removed,        view_onWheel,   view_onKeyDown, view_onKeyUp,                view_getSize,
    view_onSize,         view_onFocus,   view_setFrame, view_canResize,               view_checkSizeConstraint,
};

static tresult view_setFrame(void* self, Vst3IPlugFrame* frame) {
  (void)self;
  (void)frame;
  /* The editor takes its frame when it is attached. */
  return kVst3ResultOk;
}

static tresult scale_queryInterface(void* self, const char* iid, void** obj) {
  return view_queryInterface(SCALE_OWNER, iid, obj);
}
static uint32_t scale_addRef(void* self) { return view_addRef(SCALE_OWNER); }
static uint32_t scale_release(void* self) { return view_release(SCALE_OWNER); }
static tresult scale_setContentScaleFactor(void* self, float factor) {
  return CorePlugViewScale(SCALE_OWNER->coreView, factor);
}

static const Vst3IPlugViewContentScaleSupportVtbl contentScaleVtbl = {
    scale_queryInterface, scale_addRef, scale_release, scale_setContentScaleFactor,
};

void* createPlugView(void* owner, const char* name) {
  if (name == NULL || strcmp(name, VST3_VIEW_TYPE_EDITOR) != 0) return NULL;
  Component* c = (Component*)owner;
  PlugView* v = calloc(1, sizeof *v);
  if (v == NULL) return NULL;
  v->lpVtbl = &viewVtbl;
  v->contentScale.lpVtbl = &contentScaleVtbl;
  v->contentScale.view = v;
  atomic_store(&v->refCount, 1);
  v->controller = &c->editController;
  uint64_t handle = CoreEditControllerCreateView(c->coreComponent, v, &v->scalable);
  if (handle == 0) {
    free(v);
    return NULL;
  }
  v->coreView = handle;
  funknown_addRef(v->controller);
  return v;
}
