// The published LP64 layout and constants of the CLAP declarations, listed once
// for both languages, and the functions of abi_c_check.c, compiled as C.
#pragma once

#include <stddef.h>

#include "clap/clap.h"

// X(record, size in bytes)
#define CLAP_ABI_RECORDS(X)                \
  X(clap_version_t, 12)                    \
  X(clap_plugin_entry_t, 40)               \
  X(clap_plugin_factory_t, 24)             \
  X(clap_plugin_descriptor_t, 88)          \
  X(clap_plugin_t, 96)                     \
  X(clap_host_t, 88)                       \
  X(clap_event_header_t, 16)               \
  X(clap_event_note_t, 40)                 \
  X(clap_event_param_value_t, 56)          \
  X(clap_event_param_mod_t, 56)            \
  X(clap_event_param_gesture_t, 20)        \
  X(clap_input_events_t, 24)               \
  X(clap_output_events_t, 16)              \
  X(clap_audio_buffer_t, 32)               \
  X(clap_process_t, 64)                    \
  X(clap_istream_t, 16)                    \
  X(clap_ostream_t, 16)                    \
  X(clap_audio_port_info_t, 288)           \
  X(clap_plugin_audio_ports_t, 16)         \
  X(clap_param_info_t, 1320)               \
  X(clap_plugin_params_t, 48)              \
  X(clap_host_params_t, 24)                \
  X(clap_plugin_state_t, 16)               \
  X(clap_host_state_t, 8)                  \
  X(clap_plugin_latency_t, 8)              \
  X(clap_host_latency_t, 8)                \
  X(clap_plugin_render_t, 16)              \
  X(clap_host_thread_check_t, 16)          \
  X(clap_window_t, 16)                     \
  X(clap_gui_resize_hints_t, 12)           \
  X(clap_plugin_gui_t, 120)                \
  X(clap_host_gui_t, 40)                   \
  X(clap_plugin_timer_support_t, 8)        \
  X(clap_host_timer_support_t, 16)         \
  X(clap_plugin_posix_fd_support_t, 8)     \
  X(clap_host_posix_fd_support_t, 24)      \
  X(clap_host_log_t, 8)

// X(constant, value)
#define CLAP_ABI_CONSTANTS(X)                          \
  X(CLAP_VERSION_MAJOR, 1)                             \
  X(CLAP_INVALID_ID, 4294967295LL)                     \
  X(CLAP_NAME_SIZE, 256)                               \
  X(CLAP_PATH_SIZE, 1024)                              \
  X(CLAP_BEATTIME_FACTOR, 2147483648LL)                \
  X(CLAP_CORE_EVENT_SPACE_ID, 0)                       \
  X(CLAP_EVENT_IS_LIVE, 1)                             \
  X(CLAP_EVENT_DONT_RECORD, 2)                         \
  X(CLAP_EVENT_NOTE_ON, 0)                             \
  X(CLAP_EVENT_NOTE_EXPRESSION, 4)                     \
  X(CLAP_EVENT_PARAM_VALUE, 5)                         \
  X(CLAP_EVENT_PARAM_MOD, 6)                           \
  X(CLAP_EVENT_PARAM_GESTURE_BEGIN, 7)                 \
  X(CLAP_EVENT_PARAM_GESTURE_END, 8)                   \
  X(CLAP_EVENT_TRANSPORT, 9)                           \
  X(CLAP_EVENT_MIDI2, 12)                              \
  X(CLAP_PROCESS_ERROR, 0)                             \
  X(CLAP_PROCESS_CONTINUE, 1)                          \
  X(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET, 2)             \
  X(CLAP_PROCESS_TAIL, 3)                              \
  X(CLAP_PROCESS_SLEEP, 4)                             \
  X(CLAP_AUDIO_PORT_IS_MAIN, 1)                        \
  X(CLAP_AUDIO_PORT_SUPPORTS_64BITS, 2)                \
  X(CLAP_AUDIO_PORT_PREFERS_64BITS, 4)                 \
  X(CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 8)    \
  X(CLAP_PARAM_IS_STEPPED, 1)                          \
  X(CLAP_PARAM_IS_PERIODIC, 2)                         \
  X(CLAP_PARAM_IS_HIDDEN, 4)                           \
  X(CLAP_PARAM_IS_READONLY, 8)                         \
  X(CLAP_PARAM_IS_BYPASS, 16)                          \
  X(CLAP_PARAM_IS_AUTOMATABLE, 32)                     \
  X(CLAP_PARAM_IS_MODULATABLE, 1024)                   \
  X(CLAP_PARAM_IS_MODULATABLE_PER_PORT, 16384)         \
  X(CLAP_PARAM_REQUIRES_PROCESS, 32768)                \
  X(CLAP_PARAM_IS_ENUM, 65536)                         \
  X(CLAP_PARAM_RESCAN_VALUES, 1)                       \
  X(CLAP_PARAM_RESCAN_TEXT, 2)                         \
  X(CLAP_PARAM_RESCAN_INFO, 4)                         \
  X(CLAP_PARAM_RESCAN_ALL, 8)                          \
  X(CLAP_PARAM_CLEAR_ALL, 1)                           \
  X(CLAP_PARAM_CLEAR_AUTOMATIONS, 2)                   \
  X(CLAP_PARAM_CLEAR_MODULATIONS, 4)                   \
  X(CLAP_RENDER_REALTIME, 0)                           \
  X(CLAP_RENDER_OFFLINE, 1)                            \
  X(CLAP_POSIX_FD_READ, 1)                             \
  X(CLAP_POSIX_FD_WRITE, 2)                            \
  X(CLAP_POSIX_FD_ERROR, 4)                            \
  X(CLAP_LOG_DEBUG, 0)                                 \
  X(CLAP_LOG_FATAL, 4)                                 \
  X(CLAP_LOG_HOST_MISBEHAVING, 5)                      \
  X(CLAP_LOG_PLUGIN_MISBEHAVING, 6)

// X(constant, text)
#define CLAP_ABI_STRINGS(X)                                   \
  X(CLAP_ENTRY_SYMBOL, "clap_entry")                          \
  X(CLAP_PLUGIN_FACTORY_ID, "clap.plugin-factory")            \
  X(CLAP_EXT_AUDIO_PORTS, "clap.audio-ports")                 \
  X(CLAP_EXT_PARAMS, "clap.params")                           \
  X(CLAP_EXT_STATE, "clap.state")                             \
  X(CLAP_EXT_LATENCY, "clap.latency")                         \
  X(CLAP_EXT_RENDER, "clap.render")                           \
  X(CLAP_EXT_THREAD_CHECK, "clap.thread-check")               \
  X(CLAP_EXT_GUI, "clap.gui")                                 \
  X(CLAP_EXT_TIMER_SUPPORT, "clap.timer-support")             \
  X(CLAP_EXT_POSIX_FD_SUPPORT, "clap.posix-fd-support")       \
  X(CLAP_EXT_LOG, "clap.log")                                 \
  X(CLAP_PORT_MONO, "mono")                                   \
  X(CLAP_PORT_STEREO, "stereo")                               \
  X(CLAP_WINDOW_API_X11, "x11")                               \
  X(CLAP_WINDOW_API_WAYLAND, "wayland")                       \
  X(CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, "audio-effect")         \
  X(CLAP_PLUGIN_FEATURE_PITCH_SHIFTER, "pitch-shifter")       \
  X(CLAP_PLUGIN_FEATURE_STEREO, "stereo")

#ifdef __cplusplus
extern "C" {
#endif

// sizeof the named record as the C compiler lays it out; 0 for an unknown name.
size_t clap_abi_c_record_size(const char* name);
// The named numeric constant as C sees it; -1 for an unknown name.
long long clap_abi_c_constant(const char* name);
// The named string constant as C sees it; null for an unknown name.
const char* clap_abi_c_string(const char* name);
// A parameter value event and an X11 window reference written from C.
void clap_abi_c_fill_param_value(clap_event_param_value_t* e);
// Sets just two things: the api string and the x11 member of the window's union. Unlike
// clap_abi_c_fill_param_value it does not clear the record first, so a caller that wants the
// remaining bytes defined must zero it beforehand, as the C++ test does with clap_window_t w{}.
// The pointer must refer to a whole, writable record, because it is written through without a null
// check. The api text has static storage, so the caller must not free it. With 8-byte pointers the
// id lands at offset 8 and ends the 16-byte record.
void clap_abi_c_fill_x11_window(clap_window_t* w);

#ifdef __cplusplus
}
#endif
