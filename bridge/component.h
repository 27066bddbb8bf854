/* The component object: one record per plug-in instance with five faces sharing
 * one reference count, and the core functions its methods forward to. */
#ifndef QUIVERLINE_BRIDGE_COMPONENT_H
#define QUIVERLINE_BRIDGE_COMPONENT_H

#include <stdint.h>

#include "vst3/vst3.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifndef __cplusplus
#include <stdatomic.h>

/* Lays out the object the host holds and names the core calls behind it. Component embeds its
   faces instead of allocating them separately, so a single allocation and a single count cover
   them. A call enters through a face, follows its pointer back to the record if needed, and goes
   on to a Core function that takes an integer handle in place of the record. The layout and the
   atomic count are visible to C alone; a C++ includer sees createComponent and the Core
   prototypes. */
typedef struct Component Component;

typedef struct AudioProcessorInterface {
  /* Must stay the first member: the host treats the face's address as an interface pointer and
     reads the vtable pointer from offset zero. */
  const Vst3IAudioProcessorVtbl* lpVtbl;
  /* Points back to the enclosing record without holding a reference. */
  Component* component;
} AudioProcessorInterface;

typedef struct EditControllerInterface {
  const Vst3IEditControllerVtbl* lpVtbl;
  Component* component;
} EditControllerInterface;

typedef struct MIDIMappingInterface {
  const Vst3IMidiMappingVtbl* lpVtbl;
  Component* component;
} MIDIMappingInterface;

/* Differs from the other faces in its field names and in carrying the handle itself, so its
   methods reach the core without going through the record. */
typedef struct ProgramInfoInterface {
  const Vst3IUnitInfoVtbl* iface;
  /* Holds the Component address untyped; it goes straight to the component_ functions, which
     expect the record. */
  void* owner;
  /* A copy of the record's coreComponent, set once at creation; the two must stay equal. */
  uintptr_t componentID;
} ProgramInfoInterface;

/* Faces are handed out by address, so a record must not be moved or copied once created: the back
   pointers would still name the old one. */
struct Component {
  /* Must stay first, because a Component pointer is used directly as the IComponent interface
     pointer. */
  const Vst3IComponentVtbl* lpVtbl;
  AudioProcessorInterface audioProcessor;
  EditControllerInterface editController;
  MIDIMappingInterface midiMapping;
  ProgramInfoInterface programs;
  /* Atomic so that references can be taken and dropped from different threads without a lock. */
  _Atomic int32_t refCount;
  /* Names the instance in the core. It widens to uint64_t in the calls below where pointers are
     narrower than that. */
  uintptr_t coreComponent;
};

/* Has to run before the programs face can be handed out, since it sets the vtable and the owner. */
void initProgramInfo(ProgramInfoInterface* programs, Component* owner, uintptr_t handle);
/* For this and the next two functions, self must be the record; another face has to pass its
   owner. */
tresult component_queryInterface(void* self, const char* iid, void** obj);
uint32_t component_addRef(void* self);
uint32_t component_release(void* self);
#endif

/* Creates the bridge object for a registered instance; null when allocation fails. */
void* createComponent(uintptr_t handle);

/* The final release of an instance. */
void CoreReleaseComponent(uint64_t handle);

/* IComponent */
tresult CoreComponentInitialize(uint64_t handle, void* context);
tresult CoreComponentTerminate(uint64_t handle);
tresult CoreComponentSetIoMode(uint64_t handle, int32_t mode);
int32_t CoreComponentGetBusCount(uint64_t handle, int32_t type, int32_t dir);
tresult CoreComponentGetBusInfo(uint64_t handle, int32_t type, int32_t dir, int32_t index, Vst3BusInfo* bus);
/* The component passes state as a zero-extended byte, so it arrives as 0 to 255 and nonzero should
   be read as on. */
tresult CoreComponentActivateBus(uint64_t handle, int32_t type, int32_t dir, int32_t index, int32_t state);
tresult CoreComponentSetActive(uint64_t handle, int32_t state);
tresult CoreComponentSetState(uint64_t handle, void* stream);
tresult CoreComponentGetState(uint64_t handle, void* stream);

/* IAudioProcessor */
tresult CoreAudioSetBusArrangements(uint64_t handle, uint64_t* inputs, int32_t numIns, uint64_t* outputs,
                                    int32_t numOuts);
tresult CoreAudioGetBusArrangement(uint64_t handle, int32_t dir, int32_t index, uint64_t* arr);
tresult CoreAudioCanProcessSampleSize(uint64_t handle, int32_t symbolicSampleSize);
uint32_t CoreAudioGetLatencySamples(uint64_t handle);
tresult CoreAudioSetupProcessing(uint64_t handle, Vst3ProcessSetup* setup);
tresult CoreAudioSetProcessing(uint64_t handle, int32_t state);
tresult CoreAudioProcess(uint64_t handle, Vst3ProcessData* data);
uint32_t CoreAudioGetTailSamples(uint64_t handle);

/* IEditController */
tresult CoreEditControllerSetComponentState(uint64_t handle, void* stream);
tresult CoreEditControllerSetState(uint64_t handle, void* stream);
tresult CoreEditControllerGetState(uint64_t handle, void* stream);
int32_t CoreEditControllerGetParameterCount(uint64_t handle);
tresult CoreEditControllerGetParameterInfo(uint64_t handle, int32_t index, Vst3ParameterInfo* info);
tresult CoreEditControllerGetParamStringByValue(uint64_t handle, uint32_t id, double value, uint16_t* string);
tresult CoreEditControllerGetParamValueByString(uint64_t handle, uint32_t id, const uint16_t* string,
                                                double* value);
double CoreEditControllerNormalizedParamToPlain(uint64_t handle, uint32_t id, double value);
double CoreEditControllerPlainParamToNormalized(uint64_t handle, uint32_t id, double value);
double CoreEditControllerGetParamNormalized(uint64_t handle, uint32_t id);
tresult CoreEditControllerSetParamNormalized(uint64_t handle, uint32_t id, double value);
tresult CoreEditControllerSetComponentHandler(uint64_t handle, void* handler);
uint64_t CoreEditControllerCreateView(uint64_t handle, void* view, uint8_t* scalable);

/* IMidiMapping */
int32_t CoreHasMIDIControllerMapping(uint64_t handle);
tresult CoreGetMIDIControllerAssignment(uint64_t handle, int32_t busIndex, int16_t channel, int16_t controller,
                                        uint32_t* id);

/* IUnitInfo */
int32_t CoreFactoryProgramListCount(uint64_t handle);
tresult CoreFactoryProgramListInfo(uint64_t handle, Vst3ProgramListInfo* info);
/* The name buffer comes without a length, so the writer must respect the interface's fixed string
   size. */
tresult CoreFactoryProgramName(uint64_t handle, int32_t listId, int32_t programIndex, uint16_t* name);

/* IPlugView, IPlugViewContentScaleSupport, ITimerHandler */
void CorePlugViewDestroy(uint64_t view);
tresult CorePlugViewSupportsPlatform(uint64_t view, const char* type);
tresult CorePlugViewAttach(uint64_t view, uint64_t parent, const char* type);
tresult CorePlugViewRemove(uint64_t view);
tresult CorePlugViewGetSize(uint64_t view, Vst3ViewRect* rect);
tresult CorePlugViewResize(uint64_t view, Vst3ViewRect* rect);
tresult CorePlugViewCanResize(uint64_t view);
tresult CorePlugViewConstrainSize(uint64_t view, Vst3ViewRect* rect);
/* Takes a timer value where its neighbours take a view. */
void CorePlugViewTimerTick(uint64_t timer);
tresult CorePlugViewWheel(uint64_t view, float distance);
tresult CorePlugViewKey(uint64_t view, int16_t key, int16_t keyCode, int16_t modifiers, uint8_t down);
tresult CorePlugViewFocus(uint64_t view, uint8_t focused);
tresult CorePlugViewScale(uint64_t view, float factor);

#ifdef __cplusplus
}
#endif

#endif
