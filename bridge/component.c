/* The component object: one record per instance, answering IComponent,
 * IAudioProcessor, IEditController, IUnitInfo and IMidiMapping through faces that
 * share one reference count. Every method forwards to a core function with the
 * instance's handle. */
#include "bridge/component.h"

#include <stdlib.h>
#include <string.h>

#include "bridge/bridge.h"
#include "bridge/view.h"

/* Turns the host's interface calls into calls on a core handle. createComponent builds the record
   and gives each secondary face a pointer back to it. A method receives the address of the face it
   was called on, finds the record from that and passes the stored handle to the core. The
   IComponent face is the record itself, so its methods cast self directly. Queries and reference
   counting on the other faces end in the component_ functions, so one count decides the lifetime,
   and the release that reaches zero ends both the core instance and the record. */
#define SELF ((Component*)self)
/* Here self is the address of a face inside the record, so casting it straight to Component would
   read the wrong offsets. The macro works for face types whose back pointer is named component;
   ProgramInfoInterface calls its pointer owner and does not fit. */
#define OWNER(face_type) (((face_type*)self)->component)

static const Vst3IComponentVtbl componentVtbl;
static const Vst3IAudioProcessorVtbl audioProcessorVtbl;
static const Vst3IEditControllerVtbl editControllerVtbl;
static const Vst3IMidiMappingVtbl midiMappingVtbl;

/* ---- FUnknown, shared by every face ---------------------------------------- */

tresult component_queryInterface(void* self, const char* iid, void** obj) {
  /* The cast holds because callers on other faces pass their owner, not their own self. */
  Component* c = SELF;
  if (obj == NULL) return kVst3InvalidArgument;
  void* face = NULL;
  /* A null iid skips the comparisons and takes the no-interface path, which also clears *obj. */
  if (iid == NULL) {
    face = NULL;
  } else if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IPluginBase) ||
             vst3_iid_equal(iid, Vst3IID_IComponent)) {
    /* FUnknown gives this same pointer whichever face was asked, so a host can compare two such
       pointers to tell whether it holds one object. IPluginBase also lands here, so a query for it
       reaches the component's initialize and not the controller's. */
    face = c;
  } else if (vst3_iid_equal(iid, Vst3IID_IAudioProcessor)) {
    /* The host gets the address of the embedded face, because it reads the vtable pointer from the
       first word of whatever it is given. */
    face = &c->audioProcessor;
  } else if (vst3_iid_equal(iid, Vst3IID_IEditController)) {
    face = &c->editController;
  } else if (vst3_iid_equal(iid, Vst3IID_IUnitInfo)) {
    /* This face is optional: with a program count of zero, face stays NULL and the host is told
       the interface does not exist. The core is asked again on each query. */
    if (CoreFactoryProgramListCount(c->coreComponent) != 0) face = &c->programs;
  } else if (vst3_iid_equal(iid, Vst3IID_IMidiMapping)) {
    if (CoreHasMIDIControllerMapping(c->coreComponent) != 0) face = &c->midiMapping;
  }
  if (face == NULL) {
    *obj = NULL;
    return kVst3NoInterface;
  }
  /* The reference is counted before the pointer is handed out, and the caller owes one release for
     it, through whichever face it likes. */
  atomic_fetch_add(&c->refCount, 1);
  *obj = face;
  return kVst3ResultOk;
}

/* atomic_fetch_add returns the value before the addition, so 1 is added again to report the new
   count: a count of 1 becomes 2 and 2 is returned. */
uint32_t component_addRef(void* self) { return (uint32_t)(atomic_fetch_add(&SELF->refCount, 1) + 1); }

uint32_t component_release(void* self) {
  Component* c = SELF;
  /* The new count comes from the atomic operation's own result, not from a second read. With two
     threads releasing from 2, one gets 1 and the other gets 0, so a single thread runs the
     cleanup. */
  int32_t n = atomic_fetch_sub(&c->refCount, 1) - 1;
  if (n == 0) {
    /* The core goes first because the handle is read out of the record that the next line frees. */
    CoreReleaseComponent(c->coreComponent);
    free(c);
  }
  /* n is a local copy, so returning it does not touch the record, which may be gone by now. */
  return (uint32_t)n;
}

/* ---- IComponent ---------------------------------------------------------- */

static tresult component_initialize(void* self, Vst3FUnknown* context) {
  return CoreComponentInitialize(SELF->coreComponent, context);
}
/* Terminating frees nothing on this side; the record stays valid until the last release. */
static tresult component_terminate(void* self) { return CoreComponentTerminate(SELF->coreComponent); }
static tresult component_getControllerClassId(void* self, char* classId) {
  (void)self;
  (void)classId;
  return kVst3NotImplemented; /* the edit controller is this same object */
}
static tresult component_setIoMode(void* self, IoMode mode) { return CoreComponentSetIoMode(SELF->coreComponent, mode); }
static int32_t component_getBusCount(void* self, MediaType type, BusDirection dir) {
  return CoreComponentGetBusCount(SELF->coreComponent, type, dir);
}
static tresult component_getBusInfo(void* self, MediaType type, BusDirection dir, int32_t index, Vst3BusInfo* bus) {
  return CoreComponentGetBusInfo(SELF->coreComponent, type, dir, index, bus);
}
static tresult component_getRoutingInfo(void* self, Vst3RoutingInfo* inInfo, Vst3RoutingInfo* outInfo) {
  (void)self;
  (void)inInfo;
  (void)outInfo;
  return kVst3NotImplemented;
}
static tresult component_activateBus(void* self, MediaType type, BusDirection dir, int32_t index, TBool state) {
  /* Going through uint8_t makes the widening zero-extend whatever the signedness of TBool: a byte
     of 0xFF reaches the core as 255, not -1. The other TBool arguments are passed the same way. */
  return CoreComponentActivateBus(SELF->coreComponent, type, dir, index, (int32_t)(uint8_t)state);
}
static tresult component_setActive(void* self, TBool state) {
  return CoreComponentSetActive(SELF->coreComponent, (int32_t)(uint8_t)state);
}
static tresult component_setState(void* self, Vst3IBStream* state) {
  return CoreComponentSetState(SELF->coreComponent, state);
}
static tresult component_getState(void* self, Vst3IBStream* state) {
  return CoreComponentGetState(SELF->coreComponent, state);
}

/* The initialisers are positional, and the host calls by slot. The order must match the vtable
   struct: the FUnknown three, then initialize and terminate, then the IComponent methods. Swapping
   two entries of the same type compiles and calls the wrong function. */
static const Vst3IComponentVtbl componentVtbl = {
    component_queryInterface, component_addRef,      component_release,          component_initialize,
    component_terminate,      component_getControllerClassId, component_setIoMode, component_getBusCount,
    component_getBusInfo,     component_getRoutingInfo,       component_activateBus, component_setActive,
    component_setState,       component_getState,
};

/* ---- IAudioProcessor ----------------------------------------------------- */

#define AUDIO_HANDLE (OWNER(AudioProcessorInterface)->coreComponent)

static tresult audio_queryInterface(void* self, const char* iid, void** obj) {
  /* Swaps the face for its record, since component_queryInterface casts what it gets to Component. */
  return component_queryInterface(OWNER(AudioProcessorInterface), iid, obj);
}
static uint32_t audio_addRef(void* self) { return component_addRef(OWNER(AudioProcessorInterface)); }
/* May free the record, and this face with it, so self must not be used after the call. */
static uint32_t audio_release(void* self) { return component_release(OWNER(AudioProcessorInterface)); }
static tresult audio_setBusArrangements(void* self, SpeakerArrangement* inputs, int32_t numIns,
                                        SpeakerArrangement* outputs, int32_t numOuts) {
  return CoreAudioSetBusArrangements(AUDIO_HANDLE, inputs, numIns, outputs, numOuts);
}
static tresult audio_getBusArrangement(void* self, BusDirection dir, int32_t index, SpeakerArrangement* arr) {
  return CoreAudioGetBusArrangement(AUDIO_HANDLE, dir, index, arr);
}
static tresult audio_canProcessSampleSize(void* self, int32_t symbolicSampleSize) {
  return CoreAudioCanProcessSampleSize(AUDIO_HANDLE, symbolicSampleSize);
}
static uint32_t audio_getLatencySamples(void* self) { return CoreAudioGetLatencySamples(AUDIO_HANDLE); }
static tresult audio_setupProcessing(void* self, Vst3ProcessSetup* setup) {
  return CoreAudioSetupProcessing(AUDIO_HANDLE, setup);
}
static tresult audio_setProcessing(void* self, TBool state) {
  return CoreAudioSetProcessing(AUDIO_HANDLE, (int32_t)(uint8_t)state);
}
/* Adds no lock, allocation or copy between the host and the core, which matters because hosts call
   this on the audio thread. */
static tresult audio_process(void* self, Vst3ProcessData* data) { return CoreAudioProcess(AUDIO_HANDLE, data); }
static uint32_t audio_getTailSamples(void* self) { return CoreAudioGetTailSamples(AUDIO_HANDLE); }

static const Vst3IAudioProcessorVtbl audioProcessorVtbl = {
    audio_queryInterface,    audio_addRef,          audio_release,       audio_setBusArrangements,
    audio_getBusArrangement, audio_canProcessSampleSize, audio_getLatencySamples, audio_setupProcessing,
    audio_setProcessing,     audio_process,         audio_getTailSamples,
};

/* ---- IEditController ----------------------------------------------------- */

#define CONTROLLER_HANDLE (OWNER(EditControllerInterface)->coreComponent)

static tresult controller_queryInterface(void* self, const char* iid, void** obj) {
  return component_queryInterface(OWNER(EditControllerInterface), iid, obj);
}
static uint32_t controller_addRef(void* self) { return component_addRef(OWNER(EditControllerInterface)); }
static uint32_t controller_release(void* self) { return component_release(OWNER(EditControllerInterface)); }
/* The component's own initialize and terminate do the work for both roles. */
static tresult controller_initialize(void* self, Vst3FUnknown* context) {
  (void)self;
  (void)context;
  /* Answers success without forwarding, so a host that initialises both roles does not run the
     core's initialisation twice. */
  return kVst3ResultOk;
}
static tresult controller_terminate(void* self) {
  (void)self;
  /* Succeeds without touching the core, so ending the controller role leaves the component role
     running. */
  return kVst3ResultOk;
}
static tresult controller_setComponentState(void* self, Vst3IBStream* state) {
  return CoreEditControllerSetComponentState(CONTROLLER_HANDLE, state);
}
static tresult controller_setState(void* self, Vst3IBStream* state) {
  return CoreEditControllerSetState(CONTROLLER_HANDLE, state);
}
static tresult controller_getState(void* self, Vst3IBStream* state) {
  return CoreEditControllerGetState(CONTROLLER_HANDLE, state);
}
static int32_t controller_getParameterCount(void* self) { return CoreEditControllerGetParameterCount(CONTROLLER_HANDLE); }
static tresult controller_getParameterInfo(void* self, int32_t paramIndex, Vst3ParameterInfo* info) {
  return CoreEditControllerGetParameterInfo(CONTROLLER_HANDLE, paramIndex, info);
}
static tresult controller_getParamStringByValue(void* self, ParamID id, ParamValue valueNormalized, char16* string) {
  /* No buffer length is passed along, so the core has to keep within the fixed string size of the
     interface. */
  return CoreEditControllerGetParamStringByValue(CONTROLLER_HANDLE, id, valueNormalized, string);
}
static tresult controller_getParamValueByString(void* self, ParamID id, char16* string, ParamValue* valueNormalized) {
  return CoreEditControllerGetParamValueByString(CONTROLLER_HANDLE, id, string, valueNormalized);
}
static ParamValue controller_normalizedParamToPlain(void* self, ParamID id, ParamValue valueNormalized) {
  /* The return value is the converted number itself, so there is no result code to report an
     unknown id. */
  return CoreEditControllerNormalizedParamToPlain(CONTROLLER_HANDLE, id, valueNormalized);
}
static ParamValue controller_plainParamToNormalized(void* self, ParamID id, ParamValue plainValue) {
  return CoreEditControllerPlainParamToNormalized(CONTROLLER_HANDLE, id, plainValue);
}
static ParamValue controller_getParamNormalized(void* self, ParamID id) {
  return CoreEditControllerGetParamNormalized(CONTROLLER_HANDLE, id);
}
static tresult controller_setParamNormalized(void* self, ParamID id, ParamValue value) {
  return CoreEditControllerSetParamNormalized(CONTROLLER_HANDLE, id, value);
}
static tresult controller_setComponentHandler(void* self, Vst3IComponentHandler* handler) {
  return CoreEditControllerSetComponentHandler(CONTROLLER_HANDLE, handler);
}
static Vst3IPlugView* controller_createView(void* self, FIDString name) {
  /* The null test must come first, as strcmp cannot take NULL. A name other than the editor type
     yields no view. */
  if (name == NULL || strcmp(name, VST3_VIEW_TYPE_EDITOR) != 0) return NULL;
  Component* c = OWNER(EditControllerInterface);
  /* The view is given the controller face, not the record; calling addRef or release through that
     face still changes the shared count. */
  return (Vst3IPlugView*)createPlugView(&c->editController, c->coreComponent);
}

static const Vst3IEditControllerVtbl editControllerVtbl = {
    controller_queryInterface,        controller_addRef,
    controller_release,               controller_initialize,
    controller_terminate,             controller_setComponentState,
    controller_setState,              controller_getState,
    controller_getParameterCount,     controller_getParameterInfo,
    controller_getParamStringByValue, controller_getParamValueByString,
    controller_normalizedParamToPlain, controller_plainParamToNormalized,
    controller_getParamNormalized,    controller_setParamNormalized,
    controller_setComponentHandler,   controller_createView,
};

/* ---- IMidiMapping -------------------------------------------------------- */

static tresult midi_mapping_query(void* self, const char* iid, void** obj) {
  return component_queryInterface(OWNER(MIDIMappingInterface), iid, obj);
}
static uint32_t midi_mapping_add_ref(void* self) { return component_addRef(OWNER(MIDIMappingInterface)); }
static uint32_t midi_mapping_release(void* self) { return component_release(OWNER(MIDIMappingInterface)); }
static tresult midi_mapping_assignment(void* self, int32_t busIndex, int16_t channel, CtrlNumber controller,
                                       ParamID* id) {
  /* A missing output pointer is turned away before the core is called. */
  if (id == NULL) return kVst3InvalidArgument;
  return CoreGetMIDIControllerAssignment(OWNER(MIDIMappingInterface)->coreComponent, busIndex, (int16_t)channel,
                                         (int16_t)controller, id);
}

static const Vst3IMidiMappingVtbl midiMappingVtbl = {
    midi_mapping_query, midi_mapping_add_ref, midi_mapping_release, midi_mapping_assignment,
};

/* ---- creation ------------------------------------------------------------ */

void* createComponent(uintptr_t handle) {
  /* Zeroed memory leaves unset fields null or zero until the lines below fill them in. */
  Component* c = calloc(1, sizeof *c);
  /* A failed allocation returns before the handle is stored or released, so the handle is still
     the caller's to deal with. */
  if (c == NULL) return NULL;
  c->lpVtbl = &componentVtbl;
  c->audioProcessor.lpVtbl = &audioProcessorVtbl;
  /* These back pointers are what OWNER reads. They add no reference, because a face lives inside
     its record and cannot outlive it. */
  c->audioProcessor.component = c;
  c->editController.lpVtbl = &editControllerVtbl;
  c->editController.component = c;
  c->midiMapping.lpVtbl = &midiMappingVtbl;
  c->midiMapping.component = c;
  /* Takes the handle from the parameter, because c->coreComponent is still zero at this point. The
     face keeps its own copy. */
  initProgramInfo(&c->programs, c, handle);
  /* The count starts at 1, a reference belonging to the caller. If the caller queries an interface
     and then drops its own reference, the count goes 1, 2, 1 and the host's pointer keeps the
     object alive. */
  atomic_store(&c->refCount, 1);
  c->coreComponent = handle;
  /* The record's address doubles as its IComponent pointer, so no face needs to be picked here. */
  return c;
}
