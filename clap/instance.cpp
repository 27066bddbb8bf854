#include "clap/instance.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "clap/editor_host.hpp"
#include "pkg/errors/format.hpp"
#include "pkg/errors/kinds.hpp"

namespace marlin::clap {

namespace fw = framework;

namespace {

// The longest block the kept context is made for. A host may announce far longer ones
// (up to INT32_MAX frames); the driver renders those in pieces of this length instead
// of the instance reserving memory for the whole announcement.
constexpr uint32_t kLongestPiece = 1u << 16;

// A saved state is a few hundred bytes; a stream that goes on far beyond that is not
// one of ours, and reading it whole would only exhaust memory.
constexpr size_t kLongestState = size_t{16} << 20;

// Copies text into a fixed field of the format, cut at a whole UTF-8 character.
void copyText(const std::string& text, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  size_t n = std::min(text.size(), capacity - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

}  // namespace

// What the CLAP process and flush calls add to the driver's block run: a program that
// took effect is reported to the host as output events.
struct Instance::blockHooks {
  const Instance& self;
  const clap_output_events_t* out;
  uint32_t frames;
  bool heard;

  void BeforeChunk(int32_t /*start*/, int32_t /*end*/) {}
  void AfterChunk(int32_t /*start*/) {}
  void BeforeChanges(std::span<const fw::process::ParameterChange> /*group*/) {}
  void ProgramApplied(int32_t offset) { self.reportProgram(out, offset, frames, heard); }
};

errors::Result<std::unique_ptr<Instance>> Instance::New(const PluginDescription& description,
                                                        const clap_host_t* host) {
  if (!description.Class) return {nullptr, errors::New("the plug-in has no class")};
  std::unique_ptr<Instance> self(new Instance());
  self->description_ = &description;
  self->host_ = host;
  auto processor = description.Class->CreateProcessor();
  if (!processor) return {nullptr, errors::New("the plug-in made no processor")};
  auto driver = fw::plugin::Driver::New(std::move(processor));
  if (driver.err) return {nullptr, errors::Errorf("make the driver: %w", {driver.err})};
  self->driver_ = std::move(driver.value);
  self->params_ = self->driver_->Parameters()->All();
  return {std::move(self), {}};
}

Instance::~Instance() = default;

void Instance::Log(clap_log_severity severity, const std::string& message) const {
  const std::string text = "Quiverline: " + message;
  if (ext_.log && ext_.log->log) {
    ext_.log->log(host_, severity, text.c_str());
    return;
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool Instance::OnMainThread(const char* call) const {
  if (!ext_.threadCheck || !ext_.threadCheck->is_main_thread || ext_.threadCheck->is_main_thread(host_)) return true;
  Log(CLAP_LOG_HOST_MISBEHAVING, std::string(call) + " refused: not called on the main thread");
  return false;
}

bool Instance::OnAudioThread(const char* call) const {
  if (!ext_.threadCheck || !ext_.threadCheck->is_audio_thread || ext_.threadCheck->is_audio_thread(host_)) return true;
  // Not on an audio thread, so the log's allocations harm no block.
  Log(CLAP_LOG_HOST_MISBEHAVING, std::string(call) + " refused: not called on an audio thread");
  return false;
}

bool Instance::Init() {
  if (initialized_) {
    Log(CLAP_LOG_HOST_MISBEHAVING, "init refused: called twice");
    return false;
  }
  if (host_ && host_->get_extension) {
    auto get = [this](const char* id) { return host_->get_extension(host_, id); };
    ext_.threadCheck = static_cast<const clap_host_thread_check_t*>(get(CLAP_EXT_THREAD_CHECK));
    ext_.log = static_cast<const clap_host_log_t*>(get(CLAP_EXT_LOG));
    ext_.params = static_cast<const clap_host_params_t*>(get(CLAP_EXT_PARAMS));
    ext_.state = static_cast<const clap_host_state_t*>(get(CLAP_EXT_STATE));
    ext_.gui = static_cast<const clap_host_gui_t*>(get(CLAP_EXT_GUI));
    ext_.timer = static_cast<const clap_host_timer_support_t*>(get(CLAP_EXT_TIMER_SUPPORT));
  }
  if (!OnMainThread("init")) return false;
  // Until the host activates, the instance is ready at the rate and block length every
  // format starts from, so parameter flushes and state loads work before activation.
  if (auto err = driver_->Setup(fw::plugin::kProvisionalSampleRate, fw::plugin::kDefaultMaxBlockSize)) {
    Log(CLAP_LOG_ERROR, "init: " + err.Message());
    return false;
  }
  initialized_ = true;
  return true;
}

void Instance::Destroy() {
  // A host that destroys a running instance gets it taken down in order all the same.
  if (editor_) editor_->Destroy();
  editor_.reset();
  endProcessing();
  endActivation();
}

// The program rules hear that processing ended only after it did, so the main thread
// never applies a program while a block may still be applying one.
void Instance::endProcessing() {
  if (!Processing()) return;
  processing_.store(false, std::memory_order_release);
  driver_->MarkProcessing(false);
}

void Instance::endActivation() {
  if (!Active()) return;
  active_.store(false, std::memory_order_release);
  driver_->SetActive(false);
}

bool Instance::Activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) {
  if (!OnMainThread("activate")) return false;
  if (!initialized_) {
    Log(CLAP_LOG_HOST_MISBEHAVING, "activate refused: the instance was not initialised");
    return false;
  }
  if (Active()) {
    Log(CLAP_LOG_HOST_MISBEHAVING, "activate refused: already active");
    return false;
  }
  if (!(sampleRate > 0) || !std::isfinite(sampleRate) || maxFrames < 1 || minFrames > maxFrames ||
      maxFrames > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
    Log(CLAP_LOG_HOST_MISBEHAVING, errors::Errorf("activate refused: sample rate %v, frames %d to %d",
                                                  {sampleRate, minFrames, maxFrames})
                                       .Message());
    return false;
  }
  const uint32_t piece = std::min(maxFrames, kLongestPiece);
  if (auto err = driver_->Setup(sampleRate, static_cast<int32_t>(piece))) {
    Log(CLAP_LOG_ERROR, "activate: " + err.Message());
    return false;
  }
  if (auto err = driver_->SetActive(true)) {
    Log(CLAP_LOG_ERROR, "activate: " + err.Message());
    return false;
  }
  maxFrames_ = maxFrames;
  active_.store(true, std::memory_order_release);
  return true;
}

void Instance::Deactivate() {
  if (!OnMainThread("deactivate")) return;
  if (!Active()) {
    Log(CLAP_LOG_HOST_MISBEHAVING, "deactivate ignored: not active");
    return;
  }
  if (Processing()) Log(CLAP_LOG_HOST_MISBEHAVING, "deactivate while processing: processing stopped first");
  endProcessing();
  endActivation();
}

void Instance::OnMainThreadCallback() {
  if (!OnMainThread("on_main_thread")) return;
  announceProgramFromMain();
}

bool Instance::StartProcessing() {
  if (!OnAudioThread("start_processing")) return false;
  if (!Active() || Processing()) return false;
  driver_->MarkProcessing(true);
  processing_.store(true, std::memory_order_release);
  return true;
}

void Instance::StopProcessing() {
  if (OnAudioThread("stop_processing")) endProcessing();
}

void Instance::Reset() {
  // Nothing to clear beyond what a block leaves: the product keeps no state for a
  // reset of its own, as a VST3 host's deactivation and reactivation find it. The
  // call is still checked, so a host that breaks the rules hears of it.
  OnAudioThread("reset");
}

framework::param::Parameter* Instance::find(clap_id id) const {
  for (fw::param::Parameter* p : params_) {
    if (p->ID() == id) return p;
  }
  return nullptr;
}

template <typename Add>
void Instance::forEachParameterEvent(const clap_input_events_t* in, Add&& add) const {
  if (!in || !in->size || !in->get) return;
  const uint32_t n = in->size(in);
  for (uint32_t i = 0; i < n; ++i) {
    const clap_event_header_t* h = in->get(in, i);
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE) continue;
    if (h->size < sizeof(clap_event_param_value_t)) continue;
    clap_event_param_value_t ev;
    std::memcpy(&ev, h, sizeof ev);
    fw::param::Parameter* p = find(ev.param_id);
    // A value that is not finite is no value; the driver would skip it too.
    if (!p || !std::isfinite(ev.value)) continue;
    const auto at = static_cast<int32_t>(std::min<uint32_t>(h->time, std::numeric_limits<int32_t>::max()));
    add(fw::process::ParameterChange{p->ID(), fw::param::clamp01(p->Normalize(ev.value)), at});
  }
}

bool Instance::pushValue(const clap_output_events_t* out, uint32_t time, uint32_t id, double normalized) const {
  const fw::param::Parameter* p = find(id);
  if (!p || !out || !out->try_push) return false;
  clap_event_param_value_t ev{};
  ev.header = {sizeof ev, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  ev.param_id = id;
  ev.cookie = nullptr;
  ev.note_id = -1;
  ev.port_index = -1;
  ev.channel = -1;
  ev.key = -1;
  ev.value = p->Denormalize(normalized);
  return out->try_push(out, &ev.header);
}

void Instance::reportProgram(const clap_output_events_t* out, int32_t offset, uint32_t frames, bool heard) const {
  const uint32_t last = frames > 0 ? frames - 1 : 0;
  const uint32_t at = std::min(static_cast<uint32_t>(std::max(offset, 0)), last);
  bool all = out != nullptr;
  driver_->ForEachChangedByProgram([&](uint32_t id, double value) { all = pushValue(out, at, id, value) && all; });
  if (!heard) return;
  // The host heard of the program; one whose list was full or missing reads every
  // value again from the main thread instead.
  if (all) {
    driver_->TakeUnannouncedProgram();
  } else if (host_ && host_->request_callback) {
    host_->request_callback(host_);
  }
}

void Instance::sendEditorEdits(const clap_output_events_t* out) {
  if (!out || !out->try_push) return;
  edits_.Drain([&](const Edit& e) {
    if (e.kind == Edit::Kind::Value) return pushValue(out, 0, e.id, e.normalized);
    clap_event_param_gesture_t ev{};
    const uint16_t type = e.kind == Edit::Kind::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
    ev.header = {sizeof ev, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    ev.param_id = e.id;
    return out->try_push(out, &ev.header);
  });
}

clap_process_status Instance::Process(const clap_process_t* process) {
  // The hot path checks the state, which costs nothing, before it asks the host.
  if (!Processing() || !process) return CLAP_PROCESS_ERROR;
  if (!OnAudioThread("process")) return CLAP_PROCESS_ERROR;
  const uint32_t frames = process->frames_count;
  if (frames > maxFrames_) return CLAP_PROCESS_ERROR;

  // A port whose channel list is missing or of another width contributes no channels:
  // the processor then renders silence into what output there is.
  auto port = [](const clap_audio_buffer_t* buffers, uint32_t count) -> std::span<float* const> {
    if (!buffers || count < 1 || !buffers[0].data32) return {};
    return {buffers[0].data32, buffers[0].channel_count};
  };
  const std::span<float* const> inputBus[] = {port(process->audio_inputs, process->audio_inputs_count)};
  const std::span<float* const> outputBus[] = {port(process->audio_outputs, process->audio_outputs_count)};
  if (process->audio_outputs && process->audio_outputs_count > 0) process->audio_outputs[0].constant_mask = 0;

  sendEditorEdits(process->out_events);
  blockHooks hooks{*this, process->out_events, frames, true};
  driver_->ProcessChanges(
      {inputBus, outputBus, static_cast<int32_t>(frames)},
      [&](auto&& add) { forEachParameterEvent(process->in_events, add); }, hooks);
  return CLAP_PROCESS_CONTINUE;
}

uint32_t Instance::ParamCount() const {
  if (!OnMainThread("params.count")) return 0;
  return static_cast<uint32_t>(params_.size());
}

bool Instance::ParamInfo(uint32_t index, clap_param_info_t* info) const {
  if (!OnMainThread("params.get_info") || !info || index >= params_.size()) return false;
  const fw::param::Parameter& p = *params_[index];
  *info = {};
  info->id = p.ID();
  if (p.Flags() & fw::param::kCanAutomate) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
  if (p.StepCount() > 0) info->flags |= CLAP_PARAM_IS_STEPPED;
  if (p.Flags() & fw::param::kIsList) info->flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
  info->cookie = nullptr;
  copyText(p.Name(), info->name, sizeof info->name);
  info->module[0] = '\0';
  info->min_value = p.Min();
  info->max_value = p.Max();
  info->default_value = p.Denormalize(p.DefaultValue());
  return true;
}

bool Instance::ParamValue(clap_id id, double* value) const {
  if (!OnMainThread("params.get_value") || !value) return false;
  const fw::param::Parameter* p = find(id);
  if (!p) return false;
  *value = p->GetPlain();
  return true;
}

bool Instance::ValueToText(clap_id id, double value, char* out, uint32_t capacity) const {
  if (!OnMainThread("params.value_to_text") || !out || capacity == 0) return false;
  const fw::param::Parameter* p = find(id);
  if (!p || !std::isfinite(value)) return false;
  std::string text = p->FormatValue(fw::param::clamp01(p->Normalize(value)));
  if (!p->Unit().empty()) text += " " + p->Unit();
  copyText(text, out, capacity);
  return true;
}

bool Instance::TextToValue(clap_id id, const char* text, double* value) const {
  if (!OnMainThread("params.text_to_value") || !text || !value) return false;
  const fw::param::Parameter* p = find(id);
  if (!p) return false;
  std::string_view t(text);
  // A host may hand back the text value_to_text gave, unit and all.
  const std::string& unit = p->Unit();
  if (!unit.empty() && t.size() > unit.size() && t.substr(t.size() - unit.size()) == unit) {
    t.remove_suffix(unit.size());
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  }
  auto plain = p->ParsePlain(t);
  if (plain.err || !std::isfinite(plain.value)) return false;
  *value = std::clamp(plain.value, p->Min(), p->Max());
  return true;
}

void Instance::Flush(const clap_input_events_t* in, const clap_output_events_t* out) {
  const bool active = Active();
  if (active ? !OnAudioThread("params.flush") : !OnMainThread("params.flush")) return;
  if (!driver_->Context()) return;
  sendEditorEdits(out);
  blockHooks hooks{*this, out, 0, active};
  driver_->ProcessChanges({{}, {}, 0}, [&](auto&& add) { forEachParameterEvent(in, add); }, hooks);
  if (!active) announceProgramFromMain();
}

void Instance::announceProgramFromMain() {
  if (!driver_->TakeUnannouncedProgram()) return;
  if (ext_.params && ext_.params->rescan) ext_.params->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
}

void Instance::requestFlush() const {
  if (!Processing() && ext_.params && ext_.params->request_flush) ext_.params->request_flush(host_);
}

bool Instance::SaveState(const clap_ostream_t* stream) {
  if (!OnMainThread("state.save")) return false;
  if (!stream || !stream->write) return false;
  auto bytes = driver_->SaveState();
  if (bytes.err) {
    Log(CLAP_LOG_ERROR, "save state: " + bytes.err.Message());
    return false;
  }
  // A stream may take fewer bytes than offered: write on until all are taken.
  size_t done = 0;
  while (done < bytes.value.size()) {
    const int64_t n = stream->write(stream, bytes.value.data() + done, bytes.value.size() - done);
    if (n <= 0 || static_cast<uint64_t>(n) > bytes.value.size() - done) {
      Log(CLAP_LOG_ERROR, "save state: the host's stream took no more bytes");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Instance::LoadState(const clap_istream_t* stream) {
  if (!OnMainThread("state.load")) return false;
  if (!stream || !stream->read) return false;
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (;;) {
    const int64_t n = stream->read(stream, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0 || static_cast<uint64_t>(n) > sizeof chunk) {
      Log(CLAP_LOG_ERROR, "load state: the host's stream failed");
      return false;
    }
    if (bytes.size() + static_cast<size_t>(n) > kLongestState) {
      Log(CLAP_LOG_ERROR, "load state: the stream is longer than any Quiverline state");
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // A refused state changes nothing.
  if (auto err = driver_->LoadState(bytes)) {
    Log(CLAP_LOG_ERROR, "load state: " + err.Message());
    return false;
  }
  if (ext_.params && ext_.params->rescan) ext_.params->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

EditorHost& Instance::EnsureEditorHost() {
  if (!editor_) editor_ = std::make_unique<EditorHost>(*this);
  return *editor_;
}

errors::Error Instance::EditorBegin(uint32_t id) {
  if (!find(id)) return errors::ErrInvalidArgument;
  edits_.Push({Edit::Kind::Begin, id, 0});
  requestFlush();
  return {};
}

errors::Error Instance::EditorPerform(uint32_t id, double normalized) {
  if (!find(id) || !std::isfinite(normalized)) return errors::ErrInvalidArgument;
  const double clamped = std::clamp(normalized, 0.0, 1.0);
  if (auto err = driver_->SetFromController(id, clamped)) return err;
  edits_.Push({Edit::Kind::Value, id, clamped});
  announceProgramFromMain();
  requestFlush();
  return {};
}

errors::Error Instance::EditorEnd(uint32_t id) {
  if (!find(id)) return errors::ErrInvalidArgument;
  edits_.Push({Edit::Kind::End, id, 0});
  requestFlush();
  return {};
}

void Instance::MarkDirty() const {
  if (ext_.state && ext_.state->mark_dirty) ext_.state->mark_dirty(host_);
}

}  // namespace marlin::clap
