/* IConnectionPoint: the link between a separate component and controller.
 * IMessage stays opaque; only its pointer crosses here. */
#ifndef QUIVERLINE_VST3_CONNECTION_POINT_H
#define QUIVERLINE_VST3_CONNECTION_POINT_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lets the two halves of a plug-in exchange messages: the host calls connect on each side with the
   other as argument, notify then delivers a message to the side it is called on, and disconnect
   takes the same peer to end the link. */
static const char Vst3IID_IConnectionPoint[16] VST3_UNUSED = VST3_IID(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
static const char Vst3IID_IMessage[16] VST3_UNUSED = VST3_IID(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

typedef struct Vst3IMessage Vst3IMessage;
/* Declared ahead of its body because connect and disconnect in the table take this type, while the
   struct itself needs the table. */
typedef struct Vst3IConnectionPoint Vst3IConnectionPoint;

typedef struct Vst3IConnectionPointVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*connect)(void* self, Vst3IConnectionPoint* other);
  /* 4 */ tresult (*disconnect)(void* self, Vst3IConnectionPoint* other);
  /* 5 */ tresult (*notify)(void* self, Vst3IMessage* message);
} Vst3IConnectionPointVtbl;

struct Vst3IConnectionPoint {
  const Vst3IConnectionPointVtbl* vtbl;
};

VST3_STATIC_ASSERT(sizeof(Vst3IConnectionPointVtbl) == 6 * sizeof(void*), "IConnectionPoint has 6 slots");

#ifdef __cplusplus
}
#endif

#endif
