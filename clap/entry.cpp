/*
 * Puts a C++ Instance behind the plain C function tables that a CLAP host calls. The host first
 * asks EntryGetFactory for the factory, whose create call builds an instanceRecord and hands out
 * the table inside it. From then on a host call enters a free function here, which recovers the
 * Instance and forwards to it through contained, so that no exception crosses into the host. The
 * gui calls mostly take a further step through onEditor, which adds the main-thread check and
 * supplies the editor host. The extension tables are constants shared by all instances; what
 * belongs to one instance sits behind plugin_data until the host's destroy call deletes it.
 */
#include "clap/entry.hpp"

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "clap/editor_host.hpp"
#include "clap/instance.hpp"

namespace marlin::clap {

namespace {

// One instance as the host holds it: the C table first, its plugin_data pointing at the
// instance, so every trampoline recovers the instance from the pointer it is given.
struct instanceRecord {
  // The host keeps this member's address for the plug-in's whole life, so a record stays on the
  // heap at one place and is never copied or moved.
  clap_plugin_t table;
  std::unique_ptr<Instance> instance;
};

// Gives null for a null plugin or an empty plugin_data, which callers take as "no instance" and
// answer without touching anything.
Instance* of(const clap_plugin_t* plugin) {
  if (!plugin || !plugin->plugin_data) return nullptr;
  return static_cast<instanceRecord*>(plugin->plugin_data)->instance.get();
}

// Runs f(instance) for a host call and contains whatever it throws: the call then
// answers fallback, and the host's log says why.
template <typename R, typename F>
R contained(const clap_plugin_t* plugin, const char* call, R fallback, F&& f) noexcept {
  // With no instance f never runs and nothing is logged, since the log belongs to the instance. R
  // is deduced from fallback, so a caller picks the answer's type by the fallback it passes.
  Instance* self = of(plugin);
  if (!self) return fallback;
  try {
    return f(*self);
  } catch (const std::exception& e) {
    // Building the message allocates and may throw again. In a noexcept function that would end
    // the host's process, so a failure to log is dropped and the fallback still goes out.
    try {
      self->Log(CLAP_LOG_ERROR, std::string(call) + " failed: " + e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  // Reached after any exception. Something thrown that is not a std::exception carries no text to
  // report and gets here without a log line.
  return fallback;
}

// For calls that answer nothing: contained needs a value to return, so a dummy 0 serves as both
// result and fallback.
template <typename F>
void containedVoid(const clap_plugin_t* plugin, const char* call, F&& f) noexcept {
  contained(plugin, call, 0, [&](Instance& self) {
    f(self);
    return 0;
  });
}

// ---- the plug-in table

bool pluginInit(const clap_plugin_t* p) noexcept {
  return contained(p, "init", false, [](Instance& self) { return self.Init(); });
}

void pluginDestroy(const clap_plugin_t* p) noexcept {
  // Checked here as well as in contained, because the delete below runs outside it and needs the
  // record itself.
  if (!p || !p->plugin_data) return;
  auto* record = static_cast<instanceRecord*>(p->plugin_data);
  containedVoid(p, "destroy", [](Instance& self) {
    // The orderly takedown of editor, processing and activation runs only on the main thread. It
    // must come before the delete, while the instance still exists.
    if (self.OnMainThread("destroy")) self.Destroy();
  });
  // The host gives the pointer up with this call: the instance goes whatever it said.
  try {
    delete record;
  } catch (...) {
  }
}

bool pluginActivate(const clap_plugin_t* p, double sampleRate, uint32_t minFrames, uint32_t maxFrames) noexcept {
  return contained(p, "activate", false,
                   [&](Instance& self) { return self.Activate(sampleRate, minFrames, maxFrames); });
}

void pluginDeactivate(const clap_plugin_t* p) noexcept {
  containedVoid(p, "deactivate", [](Instance& self) { self.Deactivate(); });
}

bool pluginStartProcessing(const clap_plugin_t* p) noexcept {
  return contained(p, "start_processing", false, [](Instance& self) { return self.StartProcessing(); });
}

void pluginStopProcessing(const clap_plugin_t* p) noexcept {
  containedVoid(p, "stop_processing", [](Instance& self) { self.StopProcessing(); });
}

void pluginReset(const clap_plugin_t* p) noexcept {
  containedVoid(p, "reset", [](Instance& self) { self.Reset(); });
}

clap_process_status pluginProcess(const clap_plugin_t* p, const clap_process_t* process) noexcept {
  // The cast fixes R as clap_process_status. Without it R would be deduced as the enum type of the
  // constant, to which the integer status from Process does not convert.
  return contained(p, "process", static_cast<clap_process_status>(CLAP_PROCESS_ERROR),
                   [&](Instance& self) { return self.Process(process); });
}

void pluginOnMainThread(const clap_plugin_t* p) noexcept {
  containedVoid(p, "on_main_thread", [](Instance& self) { self.OnMainThreadCallback(); });
}

// ---- audio-ports: one stereo input and one stereo output, both main, in place.

uint32_t audioPortsCount(const clap_plugin_t* p, bool /*isInput*/) noexcept {
  // The direction is ignored because both sides have the same count, one port.
  return contained(p, "audio_ports.count", 0u,
                   [](Instance& self) { return self.OnMainThread("audio_ports.count") ? 1u : 0u; });
}

bool audioPortsGet(const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info) noexcept {
  return contained(p, "audio_ports.get", false, [&](Instance& self) {
    // The count is 1, so 0 is the one valid index. A refused call leaves info unwritten.
    if (!self.OnMainThread("audio_ports.get") || index != 0 || !info) return false;
    *info = {};
    info->id = 0;
    // The longer name takes 7 bytes with its terminator, well inside the format's fixed name
    // field.
    std::strcpy(info->name, isInput ? "Input" : "Output");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = kAudioChannels;
    info->port_type = CLAP_PORT_STEREO;
    // Names the port on the opposite side that may share its buffer. Input and output both have id
    // 0, so each points at the other; changing either id means changing this too.
    info->in_place_pair = 0;
    return true;
  });
}

const clap_plugin_audio_ports_t audioPorts = {audioPortsCount, audioPortsGet};

// ---- params

uint32_t paramsCount(const clap_plugin_t* p) noexcept {
  return contained(p, "params.count", 0u, [](Instance& self) { return self.ParamCount(); });
}
bool paramsGetInfo(const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) noexcept {
  return contained(p, "params.get_info", false, [&](Instance& self) { return self.ParamInfo(index, info); });
}
bool paramsGetValue(const clap_plugin_t* p, clap_id id, double* value) noexcept {
  return contained(p, "params.get_value", false, [&](Instance& self) { return self.ParamValue(id, value); });
}
bool paramsValueToText(const clap_plugin_t* p, clap_id id, double value, char* out, uint32_t capacity) noexcept {
  return contained(p, "params.value_to_text", false,
                   [&](Instance& self) { return self.ValueToText(id, value, out, capacity); });
}
bool paramsTextToValue(const clap_plugin_t* p, clap_id id, const char* text, double* value) noexcept {
  return contained(p, "params.text_to_value", false,
                   [&](Instance& self) { return self.TextToValue(id, text, value); });
}
void paramsFlush(const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) noexcept {
  containedVoid(p, "params.flush", [&](Instance& self) { self.Flush(in, out); });
}

// The entries are matched by position to the format's struct, so their order here must follow it.
const clap_plugin_params_t params = {paramsCount,       paramsGetInfo,     paramsGetValue,
                                     paramsValueToText, paramsTextToValue, paramsFlush};

// ---- state

bool stateSave(const clap_plugin_t* p, const clap_ostream_t* stream) noexcept {
  return contained(p, "state.save", false, [&](Instance& self) { return self.SaveState(stream); });
}
bool stateLoad(const clap_plugin_t* p, const clap_istream_t* stream) noexcept {
  return contained(p, "state.load", false, [&](Instance& self) { return self.LoadState(stream); });
}

const clap_plugin_state_t state = {stateSave, stateLoad};

// ---- latency: none, ever.

uint32_t latencyGet(const clap_plugin_t* p) noexcept {
  return contained(p, "latency.get", 0u, [](Instance& self) {
    // The answer is 0 on any thread. The check is made for its side effect: a host calling from
    // the wrong thread finds that in its log.
    self.OnMainThread("latency.get");
    return 0u;
  });
}

const clap_plugin_latency_t latency = {latencyGet};

// ---- render: the output is the same in real time and offline, so either mode holds.

bool renderHasHardRealtimeRequirement(const clap_plugin_t* /*p*/) noexcept { return false; }
bool renderSet(const clap_plugin_t* p, clap_plugin_render_mode mode) noexcept {
  return contained(p, "render.set", false, [&](Instance& self) {
    // Nothing is stored, as both modes render alike. A mode outside these two is refused.
    return self.OnMainThread("render.set") && (mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE);
  });
}

const clap_plugin_render_t render = {renderHasHardRealtimeRequirement, renderSet};

// ---- gui

// Runs f on the instance's editor host for a main-thread gui call.
template <typename R, typename F>
R onEditor(const clap_plugin_t* p, const char* call, R fallback, F&& f) noexcept {
  // The explicit return type lets the refusal and f's own result share one type, even where the
  // two would deduce differently.
  return contained(p, call, fallback, [&](Instance& self) -> R {
    if (!self.OnMainThread(call)) return fallback;
    // The editor host is made on first use and reused after that, so f always gets a live object,
    // even when a gui call arrives before gui.create.
    return f(self.EnsureEditorHost());
  });
}

bool guiIsAPISupported(const clap_plugin_t* p, const char* api, bool floating) noexcept {
  // Goes through contained rather than onEditor, so merely asking does not create an editor host.
  return contained(p, "gui.is_api_supported", false, [&](Instance& self) {
    // Asked without regard to the host's timers: a plug-in scanner offers none, and
    // its answer decides whether the host shows an editor button at all. A host that
    // cannot tick the editor is refused at create instead.
    return self.OnMainThread("gui.is_api_supported") && EditorHost::IsAPISupported(api, floating);
  });
}
bool guiGetPreferredAPI(const clap_plugin_t* p, const char** api, bool* floating) noexcept {
  return contained(p, "gui.get_preferred_api", false, [&](Instance& self) {
    // All checks come before the writes: a refused call leaves both of the host's variables as
    // they were.
    if (!self.OnMainThread("gui.get_preferred_api") || !api || !floating) return false;
    *api = CLAP_WINDOW_API_X11;
    *floating = false;
    return true;
  });
}
bool guiCreate(const clap_plugin_t* p, const char* api, bool floating) noexcept {
  return onEditor(p, "gui.create", false, [&](EditorHost& e) { return e.Create(api, floating); });
}
void guiDestroy(const clap_plugin_t* p) noexcept {
  onEditor(p, "gui.destroy", 0, [](EditorHost& e) {
    e.Destroy();
    return 0;
  });
}
bool guiSetScale(const clap_plugin_t* p, double scale) noexcept {
  return onEditor(p, "gui.set_scale", false, [&](EditorHost& e) { return e.SetScale(scale); });
}
bool guiGetSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height) noexcept {
  return onEditor(p, "gui.get_size", false, [&](EditorHost& e) { return e.GetSize(width, height); });
}
bool guiCanResize(const clap_plugin_t* /*p*/) noexcept { return false; }
bool guiGetResizeHints(const clap_plugin_t* p, clap_gui_resize_hints_t* hints) noexcept {
  // The editor itself is not consulted. The hints are all false, in agreement with guiCanResize.
  return onEditor(p, "gui.get_resize_hints", false, [&](EditorHost&) {
    if (!hints) return false;
    *hints = {false, false, false, 0, 0};
    return true;
  });
}
bool guiAdjustSize(const clap_plugin_t* p, uint32_t* width, uint32_t* height) noexcept {
  return onEditor(p, "gui.adjust_size", false, [&](EditorHost& e) { return e.AdjustSize(width, height); });
}
bool guiSetSize(const clap_plugin_t* p, uint32_t width, uint32_t height) noexcept {
  return onEditor(p, "gui.set_size", false, [&](EditorHost& e) { return e.SetSize(width, height); });
}
bool guiSetParent(const clap_plugin_t* p, const clap_window_t* window) noexcept {
  return onEditor(p, "gui.set_parent", false, [&](EditorHost& e) { return e.SetParent(window); });
}
// Floating windows are not offered.
bool guiSetTransient(const clap_plugin_t* /*p*/, const clap_window_t* /*window*/) noexcept { return false; }
void guiSuggestTitle(const clap_plugin_t* /*p*/, const char* /*title*/) noexcept {}
bool guiShow(const clap_plugin_t* p) noexcept {
  return onEditor(p, "gui.show", false, [](EditorHost& e) { return e.Show(); });
}
bool guiHide(const clap_plugin_t* p) noexcept {
  return onEditor(p, "gui.hide", false, [](EditorHost& e) { return e.Hide(); });
}

const clap_plugin_gui_t gui = {guiIsAPISupported, guiGetPreferredAPI, guiCreate,    guiDestroy,     guiSetScale,
                               guiGetSize,        guiCanResize,       guiGetResizeHints, guiAdjustSize,
                               guiSetSize,        guiSetParent,       guiSetTransient, guiSuggestTitle,
                               guiShow,           guiHide};

void timerOnTimer(const clap_plugin_t* p, clap_id id) noexcept {
  contained(p, "timer_support.on_timer", 0, [&](Instance& self) {
    // Uses Editor() and not EnsureEditorHost(), so a tick that arrives while there is no editor
    // host is dropped instead of creating one.
    if (self.OnMainThread("timer_support.on_timer") && self.Editor()) self.Editor()->OnTimer(id);
    return 0;
  });
}

const clap_plugin_timer_support_t timerSupport = {timerOnTimer};

// [thread-safe]
const void* pluginGetExtension(const clap_plugin_t* p, const char* id) noexcept {
  if (!of(p) || !id) return nullptr;
  // Ids are compared by content, since the host's string lives at another address than the
  // constant here.
  if (std::strcmp(id, CLAP_EXT_AUDIO_PORTS) == 0) return &audioPorts;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params;
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state;
  if (std::strcmp(id, CLAP_EXT_LATENCY) == 0) return &latency;
  if (std::strcmp(id, CLAP_EXT_RENDER) == 0) return &render;
  if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &timerSupport;
  if (std::strcmp(id, CLAP_EXT_GUI) == 0) {
    const auto* cls = of(p)->Description().Class.get();
    return cls ? &gui : nullptr;
  }
  // Null tells the host that the extension is not offered. A new table has to be added to the
  // chain above before any host can see it.
  return nullptr;
}

// ---- the factory

struct descriptorRecord {
  // Points into the features vector beside it, so the two must live together and the vector must
  // not grow once the pointer is set.
  clap_plugin_descriptor_t descriptor;
  std::vector<const char*> features;
};

// The local static is built once, on the first call, even when several threads ask together. If
// building throws, the next call tries again.
const clap_plugin_descriptor_t* descriptor() {
  // Never destroyed: a host may still read it while the library's statics go.
  static const descriptorRecord* record = [] {
    const PluginDescription& d = Description();
    auto* r = new descriptorRecord{};
    r->features = d.Features;
    // The format passes no length; the list ends at a null pointer. Two features thus make three
    // entries.
    r->features.push_back(nullptr);
    r->descriptor = {CLAP_VERSION_INIT, d.ID,   d.Name,      d.Vendor, d.URL, "", "", d.Version,
                     d.Summary,         nullptr};
    // Taken after push_back, which may have moved the vector's storage.
    r->descriptor.features = r->features.data();
    return r;
  }();
  return &record->descriptor;
}

uint32_t factoryCount(const clap_plugin_factory_t* /*factory*/) noexcept { return 1; }

const clap_plugin_descriptor_t* factoryDescriptor(const clap_plugin_factory_t* /*factory*/, uint32_t index) noexcept {
  if (index != 0) return nullptr;
  // The first call allocates and may throw, which must not leave a noexcept function.
  try {
    return descriptor();
  } catch (...) {
    return nullptr;
  }
}

const clap_plugin_t* factoryCreate(const clap_plugin_factory_t* /*factory*/, const clap_host_t* host,
                                   const char* pluginID) noexcept {
  try {
    // Checked before any work is done, so an incompatible host costs no instance.
    if (!host || !pluginID || !clap_version_is_compatible(host->clap_version)) return nullptr;
    const clap_plugin_descriptor_t* d = descriptor();
    if (std::strcmp(pluginID, d->id) != 0) return nullptr;
    auto made = Instance::New(Description(), host);
    if (made.err) return nullptr;
    // Held by a unique_ptr until the table is complete, so an early exit or exception frees the
    // record and its instance.
    auto record = std::make_unique<instanceRecord>();
    record->instance = std::move(made.value);
    // Filled by position in the order of clap_plugin_t. Several entries share one signature, such
    // as deactivate and stop_processing, so swapping them would still compile. The second entry is
    // the record's own address, which pluginDestroy later deletes.
    record->table = {d,
                     record.get(),
                     pluginInit,
                     pluginDestroy,
                     pluginActivate,
                     pluginDeactivate,
                     pluginStartProcessing,
                     pluginStopProcessing,
                     pluginReset,
                     pluginProcess,
                     pluginGetExtension,
                     pluginOnMainThread};
    // Ownership passes to the host here and comes back only through pluginDestroy.
    return &record.release()->table;
  } catch (...) {
    return nullptr;
  }
}

const clap_plugin_factory_t factory = {factoryCount, factoryDescriptor, factoryCreate};

// Hosts pair each init with one deinit, but a library must survive unpaired calls.
std::mutex entryMu;
// Guarded by entryMu and never below zero.
int entryUsers = 0;

}  // namespace

bool EntryInit(const char* /*pluginPath*/) noexcept {
  // Locking a mutex may throw, and the host then gets false instead of an exception.
  try {
    std::lock_guard lock(entryMu);
    ++entryUsers;
    return true;
  } catch (...) {
    return false;
  }
}

void EntryDeinit() noexcept {
  try {
    std::lock_guard lock(entryMu);
    // Stops at zero: after one init and two deinits the count is 0, not -1, so the next init
    // brings it to 1.
    if (entryUsers > 0) --entryUsers;
  } catch (...) {
  }
}

const void* EntryGetFactory(const char* factoryID) noexcept {
  // The plug-in factory is the only one offered; any other id, or none, gets null.
  if (!factoryID || std::strcmp(factoryID, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
  return &factory;
}

}  // namespace marlin::clap
