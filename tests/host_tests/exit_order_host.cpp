// A host that keeps its plug-in session in a static object and shuts the plug-in
// down from that object's destructor, after main has returned, as some hosts do
// when they exit. The static object is constructed before the module is loaded, so
// the module's own static objects (if it had any that are destroyed) are torn down
// first and every call made by the destructor reaches a module in its exit phase.
//
//   exit_order_host <bundle>
//
// With an X server (DISPLAY, as under xvfb-run) the session also holds the editor,
// embedded in a window of the host's and ticked by the host's run loop, and the
// destructor makes it repaint before closing it: the editor's fonts, captions and
// artwork are in use at exit too. Without one the editor is only created.
//
// Exit status 0 when every call answered as a live module must; 1 with a message
// otherwise. Crashes and reads of freed memory show as a signal or a sanitizer
// report (or valgrind's, for a build without sanitizers).
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace {

using namespace marlin::testhost;

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "exit_order_host: %s\n", what);
  ++failures;
}

Vst3IPlugView* createEditorView(const Instance& inst) {
  Vst3IEditController* ec = inst.controller.get();
  return ec->vtbl->createView(ec, "editor");
}

// Drives the component through a whole host session: initialise, set up, process a
// few blocks with a parameter change, save and reload, query texts.
void runSession(const Instance& inst, const char* phase) {
  std::string where(phase);
  Vst3IComponent* c = inst.component.get();
  Vst3IAudioProcessor* ap = inst.processor.get();
  Vst3IEditController* ec = inst.controller.get();

  Vst3ProcessSetup setup = MakeProcessSetup(44100, 256);
  check(ap->vtbl->setupProcessing(ap, &setup) == kVst3ResultOk, (where + ": setupProcessing").c_str());
  check(c->vtbl->setActive(c, 1) == kVst3ResultOk, (where + ": setActive(true)").c_str());
  check(ap->vtbl->setProcessing(ap, 1) == kVst3ResultOk, (where + ": setProcessing(true)").c_str());
  StereoBlock block(256);
  for (int k = 0; k < 256; ++k) block.Input(0)[static_cast<size_t>(k)] = block.Input(1)[static_cast<size_t>(k)] =
      static_cast<float>(k % 32) / 32.0f - 0.5f;
  auto changes = MakeHost<HostParameterChanges>();
  changes->Add(1, 100, 0.5);
  block.SetParameterChanges(changes->Changes());
  for (int i = 0; i < 3; ++i) {
    check(ap->vtbl->process(ap, block.Data(256)) == kVst3ResultOk, (where + ": process").c_str());
  }
  block.SetParameterChanges(nullptr);
  check(ap->vtbl->setProcessing(ap, 0) == kVst3ResultOk, (where + ": setProcessing(false)").c_str());
  check(c->vtbl->setActive(c, 0) == kVst3ResultOk, (where + ": setActive(false)").c_str());

  auto saved = MakeHost<HostStream>();
  check(c->vtbl->getState(c, saved->Stream()) == kVst3ResultOk && saved->Bytes().size() > 6,
        (where + ": getState").c_str());
  auto again = MakeHost<HostStream>(saved->Bytes());
  check(c->vtbl->setState(c, again->Stream()) == kVst3ResultOk, (where + ": setState").c_str());
  // Refused states go through the error values of the state reader.
  std::vector<uint8_t> corrupt = saved->Bytes();
  corrupt[0] = 'X';
  auto bad = MakeHost<HostStream>(corrupt);
  check(c->vtbl->setState(c, bad->Stream()) == kVst3ResultFalse, (where + ": corrupt setState").c_str());
  auto failing = MakeHost<HostStream>(saved->Bytes());
  failing->faults.readFails = kVst3ResultFalse;
  check(c->vtbl->setState(c, failing->Stream()) == kVst3ResultFalse, (where + ": failing stream").c_str());

  check(ec->vtbl->getParameterCount(ec) == 5, (where + ": getParameterCount").c_str());
  String128 text{};
  check(ec->vtbl->getParamStringByValue(ec, 0, 0.5, text) == kVst3ResultOk, (where + ": getParamStringByValue").c_str());
  String128 garbage{};
  const char16 letters[] = {u'a', u'b', u'c', 0};
  std::memcpy(garbage, letters, sizeof letters);
  double value = -1;
  check(ec->vtbl->getParamValueByString(ec, 0, garbage, &value) == kVst3ResultFalse,
        (where + ": getParamValueByString refusing text").c_str());
  check(ec->vtbl->setParamNormalized(ec, 2, 0.25) == kVst3ResultOk, (where + ": setParamNormalized").c_str());
  check(ec->vtbl->setParamNormalized(ec, 4, 1.0) == kVst3ResultOk, (where + ": program change").c_str());
}

struct session {
  std::unique_ptr<Module> module;
  std::optional<Factory> factory;
  ClassID cid{};
  Instance inst;
  Vst3IPlugView* view = nullptr;
  xcb_connection_t* display = nullptr;
  xcb_window_t parent = 0;
  HostPtr<HostPlugFrame> frame;

  // Embeds the view into a new window of the host's and lets it tick; false when
  // there is no X server.
  bool attachEditor() {
    display = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(display)) {
      xcb_disconnect(display);
      display = nullptr;
      return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display)).data;
    parent = xcb_generate_id(display);
    xcb_create_window(display, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 600, 400, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(display, parent);
    std::free(xcb_get_input_focus_reply(display, xcb_get_input_focus(display), nullptr));
    frame = MakeHost<HostPlugFrame>();
    check(view->vtbl->setFrame(view, frame->Frame()) == kVst3ResultOk, "the view's setFrame");
    check(view->vtbl->attached(view, reinterpret_cast<void*>(uintptr_t{parent}),
                               VST3_PLATFORM_TYPE_X11_EMBED_WINDOW_ID) == kVst3ResultOk,
          "the view's attached");
    check(frame->Timers().size() == 1, "the editor's timer");
    for (int i = 0; i < 3; ++i) frame->FireTimers();
    return true;
  }

  // Repaints with other values and another scale, then closes the editor.
  void closeEditor() {
    Vst3IEditController* ec = inst.controller.get();
    frame->FireTimers();
    check(ec->vtbl->setParamNormalized(ec, 1, 0.75) == kVst3ResultOk, "after main: setParamNormalized");
    frame->FireTimers();
    Ref<Vst3IPlugView> v = Ref<Vst3IPlugView>::Retain(view);
    if (auto scale = v.Query<Vst3IPlugViewContentScaleSupport>(Vst3IID_IPlugViewContentScaleSupport)) {
      check(scale->vtbl->setContentScaleFactor(scale.get(), 2.0f) == kVst3ResultOk,
            "after main: setContentScaleFactor");
      frame->FireTimers();
    }
    check(view->vtbl->removed(view) == kVst3ResultOk, "after main: the view's removed");
    check(view->vtbl->setFrame(view, nullptr) == kVst3ResultOk, "after main: the view's setFrame(null)");
    check(frame->Timers().empty(), "after main: the editor's timer is gone");
    xcb_destroy_window(display, parent);
    xcb_disconnect(display);
    display = nullptr;
  }

  ~session() {
    if (!module) return;
    // The host's exit: the session still holds an instance, a view when the
    // plug-in has an editor, and the factory.
    runSession(inst, "after main");

    // The factory still answers and can make and drop another instance.
    Vst3PFactoryInfo info = factory->Info();
    check(std::strcmp(info.vendor, "Hollowmere") == 0, "after main: getFactoryInfo");
    check(factory->CountClasses() == 1, "after main: countClasses");
    check(factory->ClassInfo(0).has_value(), "after main: getClassInfo");
    {
      Instance late = CreateInstance(*factory, cid);
      check(static_cast<bool>(late), "after main: createInstance");
      if (late) {
        Vst3IComponent* lc = late.component.get();
        check(lc->vtbl->initialize(lc, nullptr) == kVst3ResultOk, "after main: initialize");
        runSession(late, "late instance");
        if (Vst3IPlugView* v = createEditorView(late)) Release(v);
        check(lc->vtbl->terminate(lc) == kVst3ResultOk, "after main: terminate of the late instance");
      }
    }

    if (display) closeEditor();
    if (view) {
      check(view->vtbl->isPlatformTypeSupported(view, VST3_PLATFORM_TYPE_X11_EMBED_WINDOW_ID) == kVst3ResultOk,
            "after main: the view's isPlatformTypeSupported");
      Vst3ViewRect size{};
      check(view->vtbl->getSize(view, &size) == kVst3ResultOk, "after main: the view's getSize");
      Release(view);
    }
    Vst3IComponent* c = inst.component.get();
    check(c->vtbl->terminate(c) == kVst3ResultOk, "after main: terminate");
    inst = Instance{};  // the final release
    factory->Reset();
    check(module->ModuleExit(), "after main: ModuleExit");
    factory.reset();
    module.reset();
    if (failures) {
      std::fprintf(stderr, "exit_order_host: %d call(s) after main failed\n", failures);
      std::_Exit(1);
    }
    std::fprintf(stderr, "exit_order_host: every call after main answered\n");
  }
};

// Constructed before main, so before the module is loaded; destroyed after main
// returns, once everything the module registered for the process's exit has run.
session theSession;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <bundle>\n", argv[0]);
    return 2;
  }
  theSession.module = std::make_unique<Module>(argv[1]);
  check(theSession.module->ModuleEntry(), "ModuleEntry");
  theSession.factory.emplace(*theSession.module);
  auto found = theSession.factory->FindClass("Quiverline");
  if (!found) {
    std::fprintf(stderr, "exit_order_host: no class \"Quiverline\"\n");
    return 1;
  }
  theSession.cid = *found;
  theSession.inst = CreateInstance(*theSession.factory, theSession.cid);
  if (!theSession.inst) {
    std::fprintf(stderr, "exit_order_host: createInstance failed\n");
    return 1;
  }
  Vst3IComponent* c = theSession.inst.component.get();
  check(c->vtbl->initialize(c, nullptr) == kVst3ResultOk, "initialize");
  runSession(theSession.inst, "in main");
  theSession.view = createEditorView(theSession.inst);
  if (theSession.view && !theSession.attachEditor()) {
    std::fprintf(stderr, "exit_order_host: no X server: the editor is created but not attached\n");
  }
  if (failures) return 1;
  return 0;
}
