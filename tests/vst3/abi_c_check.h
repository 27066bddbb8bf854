// Functions of abi_c_check.c, compiled as C.
#pragma once

#include <stddef.h>

#include "vst3/vst3.h"

#ifdef __cplusplus
extern "C" {
#endif

// sizeof the named record as the C compiler lays it out; 0 for an unknown name.
size_t abi_c_record_size(const char* name);
// A note-on event written through the C view of the union.
void abi_c_fill_note_on(Vst3Event* e);
// The IComponent IID constant as compiled in C.
const char* abi_c_iid_component(void);

#ifdef __cplusplus
}
#endif
