// The dlopen CLAP test host: everything a CLAP host-level test needs in one include.
#pragma once

#include "host/clap/audio_thread.hpp"
#include "host/clap/buffers.hpp"
#include "host/clap/events.hpp"
#include "host/clap/host.hpp"
#include "host/clap/library.hpp"
#include "host/clap/plugin.hpp"
#include "host/clap/streams.hpp"
