/* IEditController and IEditController2 (plug-in) with the host's
 * IComponentHandler and IComponentHandler2, ParameterInfo and their flags. */
#ifndef QUIVERLINE_VST3_EDIT_CONTROLLER_H
#define QUIVERLINE_VST3_EDIT_CONTROLLER_H

#include "vst3/funknown.h"
#include "vst3/plug_view.h"
#include "vst3/stream.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Describes both directions of parameter traffic between a VST 3 edit controller and its host. The
   host lists parameters by index, then addresses them by ID and pushes values in with
   setParamNormalized. Edits made in the plug-in's view go out through the handler given to
   setComponentHandler, as beginEdit, performEdit, endEdit. Values cross in normalized form, 0 to
   1, and normalizedParamToPlain and plainParamToNormalized convert them. setComponentState hands
   over the component's state so that both halves show the same values. Tables and records must
   keep their order, since the other side reads them by offset. */
static const char Vst3IID_IEditController[16] VST3_UNUSED = VST3_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
static const char Vst3IID_IEditController2[16] VST3_UNUSED = VST3_IID(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
static const char Vst3IID_IComponentHandler[16] VST3_UNUSED = VST3_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
static const char Vst3IID_IComponentHandler2[16] VST3_UNUSED =
    VST3_IID(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);

/* ParameterInfo.flags */
enum {
  kVst3ParamNoFlags = 0,
  /* The bits combine with OR: an automatable bypass switch has 0x1 | 0x10000 = 0x10001, together
     with a stepCount of 1. */
  kVst3CanAutomate = 1 << 0,
  kVst3IsReadOnly = 1 << 1,
  kVst3IsWrapAround = 1 << 2,
  kVst3IsList = 1 << 3,
  kVst3IsHidden = 1 << 4,
  kVst3IsProgramChange = 1 << 15,
  kVst3IsBypass = 1 << 16
};

/* IComponentHandler::restartComponent flags */
enum {
  /* One restartComponent call can carry several of these: kVst3IoChanged | kVst3LatencyChanged is
     2 | 8 = 10. */
  kVst3ReloadComponent = 1 << 0,
  kVst3IoChanged = 1 << 1,
  kVst3ParamValuesChanged = 1 << 2,
  kVst3LatencyChanged = 1 << 3,
  kVst3ParamTitlesChanged = 1 << 4,
  kVst3MidiCCAssignmentChanged = 1 << 5,
  kVst3NoteExpressionChanged = 1 << 6,
  kVst3IoTitlesChanged = 1 << 7,
  kVst3PrefetchableSupportChanged = 1 << 8,
  kVst3RoutingInfoChanged = 1 << 9,
  kVst3KeyswitchChanged = 1 << 10,
  kVst3ParamIDMappingChanged = 1 << 11
};

/* IEditController2::setKnobMode */
enum { kVst3CircularMode = 0, kVst3RelativCircularMode = 1, kVst3LinearMode = 2 };

/* Parameter ID range; kVst3NoParamId does not fit an int enum. */
#define kVst3NoParamId ((ParamID)0xFFFFFFFFu)
#define kVst3MinParamId ((ParamID)0)
/* Valid IDs keep the top bit clear, so 0x7FFFFFFF is the last one and kVst3NoParamId, 0xFFFFFFFF,
   cannot equal the ID of a real parameter. */
#define kVst3MaxParamId ((ParamID)0x7FFFFFFFu)

/* Filled by getParameterInfo for an index from 0 to getParameterCount - 1. The index is just a
   position in the list; the value and text calls take id instead. */
typedef struct Vst3ParameterInfo {
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  /* With n = 3 the four values sit at 0, 1/3, 2/3 and 1 in normalized form. */
  int32_t stepCount; /* 0 = continuous, 1 = toggle, n = n + 1 values */
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32_t flags;
} Vst3ParameterInfo;

/* The three strings take 256 bytes each, so stepCount starts at 4 + 3 * 256 = 772 and the 8-byte
   default value follows at 776 without padding. */
VST3_STATIC_ASSERT(sizeof(Vst3ParameterInfo) == 792, "ParameterInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, title) == 4, "ParameterInfo.title");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, shortTitle) == 260, "ParameterInfo.shortTitle");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, units) == 516, "ParameterInfo.units");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, stepCount) == 772, "ParameterInfo.stepCount");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, defaultNormalizedValue) == 776, "ParameterInfo.defaultNormalizedValue");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, unitId) == 784, "ParameterInfo.unitId");
VST3_STATIC_ASSERT(offsetof(Vst3ParameterInfo, flags) == 788, "ParameterInfo.flags");

/* Implemented by the host and called by the controller. performEdit belongs between beginEdit and
   endEdit for the same id, so that the host can treat one gesture, such as a knob drag, as a unit. */
typedef struct Vst3IComponentHandlerVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*beginEdit)(void* self, ParamID id);
  /* 4 */ tresult (*performEdit)(void* self, ParamID id, ParamValue valueNormalized);
  /* 5 */ tresult (*endEdit)(void* self, ParamID id);
  /* 6 */ tresult (*restartComponent)(void* self, int32_t flags);
} Vst3IComponentHandlerVtbl;

typedef struct Vst3IComponentHandler {
  const Vst3IComponentHandlerVtbl* vtbl;
} Vst3IComponentHandler;

/* A separate interface with its own table, found by queryInterface on the handler. */
typedef struct Vst3IComponentHandler2Vtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*setDirty)(void* self, TBool state);
  /* C has no default argument: pass VST3_VIEW_TYPE_EDITOR. */
  /* 4 */ tresult (*requestOpenEditor)(void* self, FIDString name);
  /* 5 */ tresult (*startGroupEdit)(void* self);
  /* 6 */ tresult (*finishGroupEdit)(void* self);
} Vst3IComponentHandler2Vtbl;

/* startGroupEdit and finishGroupEdit bracket edits of several parameters that form one action;
   each parameter still needs its own beginEdit and endEdit inside. */
typedef struct Vst3IComponentHandler2 {
  const Vst3IComponentHandler2Vtbl* vtbl;
} Vst3IComponentHandler2;

/* Slots 0 to 4 repeat IPluginBase. setComponentState reads the component's state, while setState
   and getState handle the controller's own, so the two streams must not be swapped. createView
   returns the view itself and not a tresult, so null is how it reports that there is none. */
typedef struct Vst3IEditControllerVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*initialize)(void* self, Vst3FUnknown* context);
  /* 4 */ tresult (*terminate)(void* self);
  /* 5 */ tresult (*setComponentState)(void* self, Vst3IBStream* state);
  /* 6 */ tresult (*setState)(void* self, Vst3IBStream* state);
  /* 7 */ tresult (*getState)(void* self, Vst3IBStream* state);
  /* 8 */ int32_t (*getParameterCount)(void* self);
  /* 9 */ tresult (*getParameterInfo)(void* self, int32_t paramIndex, Vst3ParameterInfo* info);
  /* string: a String128 output buffer */
  /* 10 */ tresult (*getParamStringByValue)(void* self, ParamID id, ParamValue valueNormalized, char16* string);
  /* 11 */ tresult (*getParamValueByString)(void* self, ParamID id, char16* string, ParamValue* valueNormalized);
  /* 12 */ ParamValue (*normalizedParamToPlain)(void* self, ParamID id, ParamValue valueNormalized);
  /* 13 */ ParamValue (*plainParamToNormalized)(void* self, ParamID id, ParamValue plainValue);
  /* 14 */ ParamValue (*getParamNormalized)(void* self, ParamID id);
  /* 15 */ tresult (*setParamNormalized)(void* self, ParamID id, ParamValue value);
  /* 16 */ tresult (*setComponentHandler)(void* self, Vst3IComponentHandler* handler);
  /* 17 */ Vst3IPlugView* (*createView)(void* self, FIDString name);
} Vst3IEditControllerVtbl;

typedef struct Vst3IEditController {
  const Vst3IEditControllerVtbl* vtbl;
} Vst3IEditController;

/* Does not extend IEditController: slot 3 is setKnobMode here but initialize there, so a cast
   would call the wrong function and queryInterface is needed. With onlyCheck set, openHelp and
   openAboutBox just report whether they have something to open. */
typedef struct Vst3IEditController2Vtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*setKnobMode)(void* self, int32_t mode);
  /* 4 */ tresult (*openHelp)(void* self, TBool onlyCheck);
  /* 5 */ tresult (*openAboutBox)(void* self, TBool onlyCheck);
} Vst3IEditController2Vtbl;

typedef struct Vst3IEditController2 {
  const Vst3IEditController2Vtbl* vtbl;
} Vst3IEditController2;

VST3_STATIC_ASSERT(sizeof(Vst3IComponentHandlerVtbl) == 7 * sizeof(void*), "IComponentHandler has 7 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IComponentHandler2Vtbl) == 7 * sizeof(void*), "IComponentHandler2 has 7 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IEditControllerVtbl) == 18 * sizeof(void*), "IEditController has 18 slots");
VST3_STATIC_ASSERT(offsetof(Vst3IEditControllerVtbl, setComponentState) == 5 * sizeof(void*),
                   "setComponentState is slot 5");
VST3_STATIC_ASSERT(sizeof(Vst3IEditController2Vtbl) == 6 * sizeof(void*), "IEditController2 has 6 slots");

#ifdef __cplusplus
}
#endif

#endif
