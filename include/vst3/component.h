/* IPluginBase and IComponent with the bus records and constants they use. */
#ifndef QUIVERLINE_VST3_COMPONENT_H
#define QUIVERLINE_VST3_COMPONENT_H

#include "vst3/funknown.h"
#include "vst3/stream.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Gives C code the binary shape of a VST 3 component, the processing half of a plug-in. An object
   is a struct whose first word points to a table of functions, and the caller passes the object
   back as self. The host calls initialize first, reads the buses with getBusCount and getBusInfo,
   switches them with activateBus, brackets processing with setActive, and calls terminate last.
   Field and slot order are the binary contract, so the size and offset checks stop a build whose
   layout has drifted. */
static const char Vst3IID_IPluginBase[16] VST3_UNUSED = VST3_IID(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
static const char Vst3IID_IComponent[16] VST3_UNUSED = VST3_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

/* MediaTypes */
enum { kVst3Audio = 0, kVst3Event = 1, kVst3NumMediaTypes = 2 };
/* BusDirections */
enum { kVst3Input = 0, kVst3Output = 1 };
/* BusTypes */
enum { kVst3Main = 0, kVst3Aux = 1 };
/* BusInfo.flags */
enum { kVst3DefaultActive = 0x1, kVst3IsControlVoltage = 0x2 };
/* IoModes */
enum { kVst3Simple = 0, kVst3Advanced = 1, kVst3OfflineProcessing = 2 };

/* Filled by getBusInfo for one bus, with index running from 0 to getBusCount - 1 for the same
   media type and direction. The caller supplies the record. */
typedef struct Vst3BusInfo {
  MediaType mediaType;
  BusDirection direction;
  int32_t channelCount;
  /* Held inside the record as 128 units of 16 bits, so 12 + 256 = 268 is where busType starts. */
  String128 name;
  BusType busType;
  uint32_t flags;
} Vst3BusInfo;

/* getRoutingInfo takes one of these for the input side and fills a second one for the output side. */
typedef struct Vst3RoutingInfo {
  MediaType mediaType;
  int32_t busIndex;
  int32_t channel; /* -1 = all channels */
} Vst3RoutingInfo;

VST3_STATIC_ASSERT(sizeof(Vst3BusInfo) == 276, "BusInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3BusInfo, direction) == 4, "BusInfo.direction");
VST3_STATIC_ASSERT(offsetof(Vst3BusInfo, channelCount) == 8, "BusInfo.channelCount");
VST3_STATIC_ASSERT(offsetof(Vst3BusInfo, name) == 12, "BusInfo.name");
VST3_STATIC_ASSERT(offsetof(Vst3BusInfo, busType) == 268, "BusInfo.busType");
VST3_STATIC_ASSERT(offsetof(Vst3BusInfo, flags) == 272, "BusInfo.flags");

VST3_STATIC_ASSERT(sizeof(Vst3RoutingInfo) == 12, "RoutingInfo size");
VST3_STATIC_ASSERT(offsetof(Vst3RoutingInfo, busIndex) == 4, "RoutingInfo.busIndex");
VST3_STATIC_ASSERT(offsetof(Vst3RoutingInfo, channel) == 8, "RoutingInfo.channel");

typedef struct Vst3IPluginBaseVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*initialize)(void* self, Vst3FUnknown* context);
  /* 4 */ tresult (*terminate)(void* self);
} Vst3IPluginBaseVtbl;

typedef struct Vst3IPluginBase {
  const Vst3IPluginBaseVtbl* vtbl;
} Vst3IPluginBase;

/* Slots 0 to 4 match Vst3IPluginBaseVtbl, so an IComponent pointer can also serve as an
   IPluginBase one. What getState writes is read back by setState and also by the controller's
   setComponentState, so a format change touches both readers. */
typedef struct Vst3IComponentVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*initialize)(void* self, Vst3FUnknown* context);
  /* 4 */ tresult (*terminate)(void* self);
  /* Writes 16 bytes. */
  /* 5 */ tresult (*getControllerClassId)(void* self, char* classId);
  /* 6 */ tresult (*setIoMode)(void* self, IoMode mode);
  /* 7 */ int32_t (*getBusCount)(void* self, MediaType type, BusDirection dir);
  /* 8 */ tresult (*getBusInfo)(void* self, MediaType type, BusDirection dir, int32_t index, Vst3BusInfo* bus);
  /* 9 */ tresult (*getRoutingInfo)(void* self, Vst3RoutingInfo* inInfo, Vst3RoutingInfo* outInfo);
  /* 10 */ tresult (*activateBus)(void* self, MediaType type, BusDirection dir, int32_t index, TBool state);
  /* 11 */ tresult (*setActive)(void* self, TBool state);
  /* 12 */ tresult (*setState)(void* self, Vst3IBStream* state);
  /* 13 */ tresult (*getState)(void* self, Vst3IBStream* state);
} Vst3IComponentVtbl;

typedef struct Vst3IComponent {
  const Vst3IComponentVtbl* vtbl;
} Vst3IComponent;

VST3_STATIC_ASSERT(sizeof(Vst3IPluginBaseVtbl) == 5 * sizeof(void*), "IPluginBase has 5 slots");
VST3_STATIC_ASSERT(sizeof(Vst3IComponentVtbl) == 14 * sizeof(void*), "IComponent has 14 slots");
VST3_STATIC_ASSERT(offsetof(Vst3IComponentVtbl, getControllerClassId) == 5 * sizeof(void*), "getControllerClassId is slot 5");

#ifdef __cplusplus
}
#endif

#endif
