/* IPlugView, IPlugFrame and IPlugViewContentScaleSupport: the editor window
 * embedded into the host's window. */
#ifndef QUIVERLINE_VST3_PLUG_VIEW_H
#define QUIVERLINE_VST3_PLUG_VIEW_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lays out the binary interface between a plug-in's editor view and the host's frame around it.
   The host drives the view through IPlugView: it checks a platform type, attaches the view to a
   parent window, passes on input and sizes, and removes it. In the other direction the view asks
   for a new size through the IPlugFrame it was given by setFrame. Content scaling is an interface
   of its own, with its own ID, so it has to be asked for separately through queryInterface. */
static const char Vst3IID_IPlugView[16] VST3_UNUSED = VST3_IID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
static const char Vst3IID_IPlugFrame[16] VST3_UNUSED = VST3_IID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
static const char Vst3IID_IPlugViewContentScaleSupport[16] VST3_UNUSED =
    VST3_IID(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);

/* The view name passed to IEditController::createView. */
#define VST3_VIEW_TYPE_EDITOR "editor"
/* Platform types of attached/isPlatformTypeSupported. On Linux the parent is
 * the X11 window ID itself, cast to a pointer-sized value. */
#define VST3_PLATFORM_TYPE_X11_EMBED_WINDOW_ID "X11EmbedWindowID"
/* Platform types travel as FIDString, a plain char pointer, so they are matched by their text and
   not by pointer. This one means a Windows window handle; the next two belong to macOS and the
   last to iOS. */
#define VST3_PLATFORM_TYPE_HWND "HWND"
#define VST3_PLATFORM_TYPE_HIVIEW "HIView"
#define VST3_PLATFORM_TYPE_NSVIEW "NSView"
#define VST3_PLATFORM_TYPE_UIVIEW "UIView"

/* Physical pixels on Linux. Width = right - left, height = bottom - top. */
typedef struct Vst3ViewRect {
  /* Edges and not a size: left 10 and right 810 make a view 800 wide, so moving a rectangle means
     changing both edges of an axis. */
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
} Vst3ViewRect;

/* Four 32-bit fields with no padding make 16 bytes. The offsets are pinned as well because
   swapping two fields would leave the size unchanged while the other side read the wrong edges. */
VST3_STATIC_ASSERT(sizeof(Vst3ViewRect) == 16, "ViewRect size");
VST3_STATIC_ASSERT(offsetof(Vst3ViewRect, top) == 4, "ViewRect.top");
VST3_STATIC_ASSERT(offsetof(Vst3ViewRect, right) == 8, "ViewRect.right");
VST3_STATIC_ASSERT(offsetof(Vst3ViewRect, bottom) == 12, "ViewRect.bottom");

/* Declared ahead of its body because the two interfaces refer to each other: setFrame takes a
   frame, and resizeView takes a view. */
typedef struct Vst3IPlugFrame Vst3IPlugFrame;

/* A slot's position is the contract, since callers reach a method by its index in the table.
   Methods must not be reordered, inserted or removed, even when the module has no use for them. */
typedef struct Vst3IPlugViewVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*isPlatformTypeSupported)(void* self, FIDString type);
  /* 4 */ tresult (*attached)(void* self, void* parent, FIDString type);
  /* 5 */ tresult (*removed)(void* self);
  /* 6 */ tresult (*onWheel)(void* self, float distance);
  /* 7 */ tresult (*onKeyDown)(void* self, char16 key, int16_t keyCode, int16_t modifiers);
  /* 8 */ tresult (*onKeyUp)(void* self, char16 key, int16_t keyCode, int16_t modifiers);
  /* 9 */ tresult (*getSize)(void* self, Vst3ViewRect* size);
  /* 10 */ tresult (*onSize)(void* self, Vst3ViewRect* newSize);
  /* 11 */ tresult (*onFocus)(void* self, TBool state);
  /* frame may be NULL: the host clears it before removed(). */
  /* 12 */ tresult (*setFrame)(void* self, Vst3IPlugFrame* frame);
  /* 13 */ tresult (*canResize)(void* self);
  /* 14 */ tresult (*checkSizeConstraint)(void* self, Vst3ViewRect* rect);
} Vst3IPlugViewVtbl;

typedef struct Vst3IPlugView {
  const Vst3IPlugViewVtbl* vtbl;
} Vst3IPlugView;

typedef struct Vst3IPlugFrameVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* The host calls view->onSize within this call when the size changes. */
  /* 3 */ tresult (*resizeView)(void* self, Vst3IPlugView* view, Vst3ViewRect* newSize);
} Vst3IPlugFrameVtbl;

/* Completes the type declared earlier; the typedef is already in place, so only the struct body is
   given here. */
struct Vst3IPlugFrame {
  const Vst3IPlugFrameVtbl* vtbl;
};

typedef struct Vst3IPlugViewContentScaleSupportVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*setContentScaleFactor)(void* self, float factor);
} Vst3IPlugViewContentScaleSupportVtbl;

typedef struct Vst3IPlugViewContentScaleSupport {
  const Vst3IPlugViewContentScaleSupportVtbl* vtbl;
} Vst3IPlugViewContentScaleSupport;

VST3_STATIC_ASSERT(sizeof(Vst3IPlugViewVtbl) == 15 * sizeof(void*), "IPlugView has 15 slots");
/* Pins a slot in the middle as well as the total: a slot lost before setFrame and another added
   after it would still add up to 15. */
VST3_STATIC_ASSERT(offsetof(Vst3IPlugViewVtbl, setFrame) == 12 * sizeof(void*), "setFrame is slot 12");
VST3_STATIC_ASSERT(sizeof(Vst3IPlugFrameVtbl) == 4 * sizeof(void*), "IPlugFrame has 4 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IPlugViewContentScaleSupportVtbl) == 4 * sizeof(void*),
                   "IPlugViewContentScaleSupport has 4 slots");

#ifdef __cplusplus
}
#endif

#endif
