// What the X11 editor costs the host's UI thread: a full repaint and present at
// scale 1 and 2, the present alone, and the tick that finds nothing to repaint,
// which runs 33 times a second for as long as the editor is open. Needs an X server:
//   xvfb-run -a build/bench/editor_bench
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <memory>

#include "pkg/plugin/editor_parameters.hpp"
#include "pkg/plugin/wrapper.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
#include "plugins/pitch/quiverline/processor.hpp"

namespace {

using namespace quiverline;

// The host's connection, open for the whole run: an X server resets when its last
// client leaves, and a benchmark that is run again would meet the server resetting.
xcb_connection_t* hostConnection() {
  static xcb_connection_t* conn = [] {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (int code = xcb_connection_has_error(c)) {
      std::fprintf(stderr, "cannot connect to the X server (xcb error %d)\n", code);
      xcb_disconnect(c);
      return static_cast<xcb_connection_t*>(nullptr);
    }
    return c;
  }();
  return conn;
}

// An instance, a parent window and an attached editor whose timer the benchmark fires.
struct Rig {
  marlin::plugin::componentWrapper w;
  xcb_connection_t* conn = nullptr;
  xcb_window_t parent = 0;
  std::function<void()> tick;
  std::unique_ptr<granularX11> editor;

  explicit Rig(float scale) {
    w.component = std::make_unique<marlin::plugin::componentImpl>(newProcessor());
    (void)w.component->attachFactoryPrograms();
    w.component->SetWrapper(&w);
    (void)w.component->Initialize(nullptr);

    conn = hostConnection();
    if (!conn) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    parent = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1200, 800, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(conn, parent);
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

    marlin::framework::editor::EditorContext ctx;
    ctx.parameters = std::make_shared<marlin::plugin::instanceParameters>(&w);
    ctx.startTimer = [this](std::chrono::nanoseconds, std::function<void()> t) {
      tick = std::move(t);
      return std::pair<marlin::framework::editor::EditorTimerStop, marlin::errors::Error>{[] {}, {}};
    };
    ctx.resize = [this](marlin::framework::editor::EditorSize s) { return editor->Resize(s); };
    editor = std::make_unique<granularX11>(ctx);
    (void)editor->SetScaleFactor(scale);
    if (auto err = editor->Attach(kX11Platform, parent)) {
      std::fprintf(stderr, "attach failed: %s\n", err.Message().c_str());
      editor.reset();
    }
  }
  ~Rig() {
    editor.reset();
    if (conn) xcb_destroy_window(conn, parent);
  }
  bool ok(benchmark::State& state) {
    if (editor) return true;
    state.SkipWithError("no X server or no editor: run under xvfb-run");
    return false;
  }
};

void BM_RepaintAndPresent(benchmark::State& state) {
  Rig rig(static_cast<float>(state.range(0)));
  if (!rig.ok(state)) return;
  for (auto _ : state) {
    rig.editor->dirty = true;
    rig.editor->draw();
  }
}
BENCHMARK(BM_RepaintAndPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Present(benchmark::State& state) {
  Rig rig(static_cast<float>(state.range(0)));
  if (!rig.ok(state)) return;
  for (auto _ : state) rig.editor->window->present(rig.editor->pixels.get());
}
BENCHMARK(BM_Present)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_IdleTick(benchmark::State& state) {
  Rig rig(1);
  if (!rig.ok(state)) return;
  rig.tick();  // takes the server's Expose of the newly mapped child
  for (auto _ : state) rig.tick();
}
BENCHMARK(BM_IdleTick)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
