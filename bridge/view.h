/* The plug view object the component hands out for "editor". */
#ifndef QUIVERLINE_BRIDGE_VIEW_H
#define QUIVERLINE_BRIDGE_VIEW_H

#include "vst3/vst3.h"

#ifdef __cplusplus
extern "C" {
#endif

/* owner is the component object (its primary face). Null unless name is exactly
 * "editor" and the core has an editor for the instance. */
void* createPlugView(void* owner, const char* name);

#ifdef __cplusplus
}
#endif

#endif
