/* IHostApplication: the host context object handed to initialize. */
#ifndef QUIVERLINE_VST3_HOST_APPLICATION_H
#define QUIVERLINE_VST3_HOST_APPLICATION_H

#include "vst3/funknown.h"

#ifdef __cplusplus
extern "C" {
#endif

static const char Vst3IID_IHostApplication[16] VST3_UNUSED = VST3_IID(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

typedef struct Vst3IHostApplicationVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* name: a String128 output buffer */
  /* 3 */ tresult (*getName)(void* self, char16* name);
  /* cid and iid point to 16 raw bytes each. */
  /* 4 */ tresult (*createInstance)(void* self, char* cid, char* iid, void** obj);
} Vst3IHostApplicationVtbl;

typedef struct Vst3IHostApplication {
  const Vst3IHostApplicationVtbl* vtbl;
} Vst3IHostApplication;

VST3_STATIC_ASSERT(sizeof(Vst3IHostApplicationVtbl) == 5 * sizeof(void*), "IHostApplication has 5 slots");

#ifdef __cplusplus
}
#endif

#endif
