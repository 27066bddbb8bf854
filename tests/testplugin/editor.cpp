/*
 * Drives a plugin editor from outside: the view's methods and its timer ticks are handed to a
 * probe function looked up with dlsym, and the probe's reply decides sizes, failures and follow-up
 * actions. CreateEditor first asks the probe which optional interfaces the view should have, and
 * build picks a matching class. From then on a method goes through call, which sends it and lets
 * act carry out the reply's actions, and then mostly through outcome, which turns the reply into
 * an error or exception. The processor reports host calls to the same probe but ignores the
 * replies.
 */
#include "tests/testplugin/editor.hpp"

#include <dlfcn.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>

#include "pkg/framework/editor/editor.hpp"

namespace marlin::testplugin {

namespace {

using framework::editor::EditorContext;
using framework::editor::EditorKey;
using framework::editor::EditorPlatform;
using framework::editor::EditorSize;

// The editor every face builds on: reporting, the reply's actions, the timers it
// started and their stop functions.
class probedEditor : public framework::editor::EditorView {
 public:
  probedEditor(EditorProbe probe, const EditorContext& context) : probe_(probe), context_(context) {}
  // Skips outcome on purpose: a raise reply would throw out of a destructor and end the process.
  ~probedEditor() override { call("Destroyed"); }

  errors::Error Attach(EditorPlatform platform, uintptr_t parent) override {
    // A named copy keeps the NUL-terminated text alive for the whole probe call.
    const std::string type(platform);
    return outcome("Attach", call("Attach", {static_cast<int64_t>(parent)}, 0, type.c_str()));
  }
  EditorSize InitialSize() override {
    EditorProbeReply r = call("InitialSize");
    // Only a raise reply matters here; a refusal is dropped because a size has no way to carry an
    // error.
    outcome("InitialSize", r);
    return {r.width, r.height};
  }
  void Remove() override { outcome("Remove", call("Remove")); }
  errors::Error Resize(EditorSize size) override {
    return outcome("Resize", call("Resize", {size.Width, size.Height}));
  }
  bool SupportsPlatform(EditorPlatform platform) override {
    const std::string type(platform);
    EditorProbeReply r = call("SupportsPlatform", {}, 0, type.c_str());
    // outcome is evaluated first, so a raise reply throws for other platform types too.
    return !outcome("SupportsPlatform", r) && type == "X11EmbedWindowID";
  }

 protected:
  // ticking is the number of the timer whose tick is being reported, or 0 outside a tick.
  EditorProbeReply call(const char* method, std::initializer_list<int64_t> ints = {}, double value = 0,
                        const char* text = "", int32_t ticking = 0) {
    // Entries of ints that the caller does not fill stay zero.
    EditorProbeCall c{method, text, {}, value};
    int i = 0;
    for (int64_t v : ints) c.ints[i++] = v;
    EditorProbeReply r;
    probe_(&c, &r);
    act(r, ticking);
    return r;
  }

  // The reply's failure as the call's error, after its actions ran.
  errors::Error outcome(const char* method, const EditorProbeReply& r) {
    // raise wins over fail when a reply sets both.
    if (r.raise) throw std::runtime_error(std::string("test editor fails in ") + method);
    if (r.fail) return errors::New(std::string(method) + " refused");
    return {};
  }

 private:
  // Tells the probe how an action went. The reply is discarded rather than passed to act, so a
  // report cannot set off further actions.
  void report(const char* method, std::initializer_list<int64_t> ints, const errors::Error& err) {
    EditorProbeCall c{method, err ? err.Message().c_str() : "", {}, 0};
    int i = 0;
    for (int64_t v : ints) c.ints[i++] = v;
    EditorProbeReply ignored;
    probe_(&c, &ignored);
  }

  void tick(int32_t number) { outcome("Tick", call("Tick", {number}, 0, "", number)); }

  // Stopping comes before starting, so one reply can replace a timer: with timer 1 running,
  // stopTimer 1 plus startTimer ends 1 and then starts 2.
  void act(const EditorProbeReply& r, int32_t ticking) {
    if (r.stopTimer != 0) {
      // Outside a tick this gives 0, which matches no timer since numbering starts at 1, so
      // nothing is stopped or reported.
      const int32_t number = r.stopTimer == kStopTickingTimer ? ticking : r.stopTimer;
      auto it = timers_.find(number);
      if (it != timers_.end()) {
        // The stop function leaves the map before it runs, so the entry is already gone if
        // stopping leads back into this object.
        framework::editor::EditorTimerStop stop = std::move(it->second);
        timers_.erase(it);
        // Twice: the second call must do nothing.
        stop();
        stop();
        report("StopTimer", {number}, {});
      }
    }
    if (r.startTimer) {
      // A failed start still uses up its number: if the first start fails it is reported as 0, and
      // the next success is reported as 2.
      int32_t number = nextTimer_++;
      std::function<void()> onTick;
      // With nullTick the function stays empty, which lets a test see how StartTimer treats a
      // missing callback.
      if (!r.nullTick) onTick = [this, number] { tick(number); };
      auto [stop, err] = context_.StartTimer(std::chrono::nanoseconds(r.startTimerNs), std::move(onTick));
      if (err) {
        number = 0;
      } else {
        timers_[number] = std::move(stop);
      }
      report("StartTimer", {number, r.startTimerNs}, err);
    }
    if (r.requestResize) {
      // The request is made while the arguments are evaluated, so the report carries its result.
      report("RequestResize", {r.width, r.height}, context_.RequestResize({r.width, r.height}));
    }
    if (r.markDirty) report("MarkDirty", {}, context_.MarkDirty());
  }

  // Called without a null check; CreateEditor builds a view only once the probe has been found.
  EditorProbe probe_;
  EditorContext context_;
  std::map<int32_t, framework::editor::EditorTimerStop> timers_;
  int32_t nextTimer_ = 1;
};

// The with... templates each add one optional interface on top of Base and can be stacked.
// Inheriting the constructors passes probe and context down to probedEditor, and this-> is needed
// because call and outcome live in a dependent base.
template <typename Base>
class withInput : public Base, public framework::editor::EditorInput {
 public:
  using Base::Base;
  void OnFocus(bool focused) override { this->outcome("OnFocus", this->call("OnFocus", {focused ? 1 : 0})); }
  bool OnKey(EditorKey key, bool down) override {
    auto r = this->call("OnKey", {key.Character, key.Code, key.Modifiers, down ? 1 : 0});
    // The key counts as handled unless the reply sets fail.
    return !this->outcome("OnKey", r);
  }
  bool OnWheel(float distance) override { return !this->outcome("OnWheel", this->call("OnWheel", {}, distance)); }
};

template <typename Base>
class withScale : public Base, public framework::editor::ScalableEditor {
 public:
  using Base::Base;
  errors::Error SetScaleFactor(float factor) override {
    return this->outcome("SetScaleFactor", this->call("SetScaleFactor", {}, factor));
  }
};

template <typename Base>
class withResize : public Base, public framework::editor::ResizableEditor {
 public:
  using Base::Base;
  EditorSize ConstrainSize(EditorSize size) override {
    auto r = this->call("ConstrainSize", {size.Width, size.Height});
    this->outcome("ConstrainSize", r);
    return {r.width, r.height};
  }
};

template <typename Editor>
std::unique_ptr<framework::editor::EditorView> make(EditorProbe probe, const EditorContext& context) {
  return std::make_unique<Editor>(probe, context);
}

std::unique_ptr<framework::editor::EditorView> build(uint32_t faces, EditorProbe probe, const EditorContext& context) {
  using E = probedEditor;
  // Each combination gets its own type, so a view implements just the interfaces asked for: input
  // plus resizable gives withResize<withInput<E>>, which is no ScalableEditor. Bits outside the
  // mask are ignored.
  switch (faces & (kEditorInput | kEditorScalable | kEditorResizable)) {
    case kEditorInput:
      return make<withInput<E>>(probe, context);
    case kEditorScalable:
      return make<withScale<E>>(probe, context);
    case kEditorResizable:
      return make<withResize<E>>(probe, context);
    case kEditorInput | kEditorScalable:
      return make<withScale<withInput<E>>>(probe, context);
    case kEditorInput | kEditorResizable:
      return make<withResize<withInput<E>>>(probe, context);
    case kEditorScalable | kEditorResizable:
      return make<withResize<withScale<E>>>(probe, context);
    case kEditorInput | kEditorScalable | kEditorResizable:
      return make<withResize<withScale<withInput<E>>>>(probe, context);
    default:
      return make<E>(probe, context);
  }
}

}  // namespace

// The lookup gives null when no globally visible symbol has that name; the processor then works
// without reporting.
editorProcessor::editorProcessor()
    : base_(framework::plugin::NewBaseProcessor()),
      probe_(reinterpret_cast<EditorProbe>(dlsym(RTLD_DEFAULT, kEditorProbeSymbol))) {}

void editorProcessor::ObserveHostCall(const framework::plugin::HostCall& call) {
  if (!probe_) return;
  // Method is a NUL-terminated literal of the framework's.
  EditorProbeCall c{call.Method.data(), kHostCallText, {call.Int[0], call.Int[1], call.Int[2], 0}, call.Float};
  EditorProbeReply ignored;
  probe_(&c, &ignored);
}

std::unique_ptr<framework::plugin::Processor> editorClass::CreateProcessor() {
  return std::make_unique<editorProcessor>();
}

framework::plugin::Info editorClass::GetInfo() {
  return {"com.marlin.tests.editor", "Editor", "1.0.0", "Marlin Tests", "Fx"};
}

std::unique_ptr<framework::editor::EditorView> editorClass::CreateEditor(const EditorContext& context) {
  auto probe = reinterpret_cast<EditorProbe>(dlsym(RTLD_DEFAULT, kEditorProbeSymbol));
  // Without a probe there is nothing to steer a view, so no editor is offered.
  if (!probe) return nullptr;
  EditorProbeCall c{"CreateEditor", "", {}, 0};
  EditorProbeReply r;
  probe(&c, &r);
  // Of this reply only raise, noEditor and faces count; timer, resize and dirty requests are not
  // acted on, as no view exists yet.
  if (r.raise) throw std::runtime_error("test editor fails in CreateEditor");
  if (r.noEditor) return nullptr;
  return build(r.faces, probe, context);
}

}  // namespace marlin::testplugin
