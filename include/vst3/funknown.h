/* FUnknown: slots 0-2 of every interface table. */
#ifndef QUIVERLINE_VST3_FUNKNOWN_H
#define QUIVERLINE_VST3_FUNKNOWN_H

#include "vst3/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Defines the common root of the interface objects: queryInterface turns a 16-byte ID into a
   pointer that carries its own reference, addRef takes a further one, and the holder gives each
   back with release. */
static const char Vst3IID_FUnknown[16] VST3_UNUSED = VST3_IID(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

typedef struct Vst3FUnknownVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
} Vst3FUnknownVtbl;

typedef struct Vst3FUnknown {
  const Vst3FUnknownVtbl* vtbl;
} Vst3FUnknown;

VST3_STATIC_ASSERT(sizeof(Vst3FUnknownVtbl) == 3 * sizeof(void*), "FUnknown has 3 slots");

#ifdef __cplusplus
}
#endif

#endif
