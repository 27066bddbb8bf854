/* Every CLAP declaration of this project in one include. */
#ifndef QUIVERLINE_CLAP_CLAP_H
#define QUIVERLINE_CLAP_CLAP_H

#include "clap/audio_buffer.h"
#include "clap/audio_ports.h"
#include "clap/entry.h"
#include "clap/events.h"
#include "clap/factory.h"
#include "clap/gui.h"
#include "clap/host.h"
#include "clap/latency.h"
#include "clap/log.h"
#include "clap/params.h"
#include "clap/plugin.h"
#include "clap/plugin_features.h"
#include "clap/posix_fd_support.h"
#include "clap/process.h"
#include "clap/render.h"
#include "clap/state.h"
#include "clap/stream.h"
#include "clap/thread_check.h"
#include "clap/timer_support.h"
#include "clap/types.h"

#endif
