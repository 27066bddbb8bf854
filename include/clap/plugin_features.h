/* The standard feature strings a descriptor lists for this kind of plug-in. */
#ifndef QUIVERLINE_CLAP_PLUGIN_FEATURES_H
#define QUIVERLINE_CLAP_PLUGIN_FEATURES_H

#include "clap/types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Category */
static const char CLAP_PLUGIN_FEATURE_AUDIO_EFFECT[] CLAP_UNUSED = "audio-effect";
/* Sub-category */
static const char CLAP_PLUGIN_FEATURE_PITCH_SHIFTER[] CLAP_UNUSED = "pitch-shifter";
/* Audio capability */
static const char CLAP_PLUGIN_FEATURE_STEREO[] CLAP_UNUSED = "stereo";

#ifdef __cplusplus
}
#endif

#endif
