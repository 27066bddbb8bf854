// The dlopen test host: everything a host-level test needs in one include.
#pragma once

#include "host/component_handler.hpp"
#include "host/event_list.hpp"
#include "host/factory.hpp"
#include "host/host_object.hpp"
#include "host/module.hpp"
#include "host/parameter_changes.hpp"
#include "host/parameters.hpp"
#include "host/plug_frame.hpp"
#include "host/process_data.hpp"
#include "host/ref.hpp"
#include "host/stderr_capture.hpp"
#include "host/stream.hpp"
#include "host/text.hpp"
