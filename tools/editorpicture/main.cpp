// Opens Quiverline's editor the way a Linux host does (the module loaded with dlopen,
// the view embedded into a window of the host's, ticked once by the host's timer) and
// saves the child window's pixels as a PNG. scripts/editor-picture.sh runs it under
// Xvfb to make the README's picture.
//
//   quiverline_editor_picture <Quiverline.vst3> <out.png> [scale]
#include <png.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.hpp"

using namespace marlin::testhost;

namespace {

// Always returns 1, so main can report a problem and leave with one statement.
int fail(const std::string& message) {
  std::fprintf(stderr, "editor_picture: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: quiverline_editor_picture <Quiverline.vst3> <out.png> [scale]");
  const float scale = argc > 3 ? std::strtof(argv[3], nullptr) : 1.0f;

  xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even when it fails, so the error has to be asked for
  // and a null test would not find it.
  if (xcb_connection_has_error(conn)) return fail("no X server (run under xvfb-run)");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  // The pixel loop below reads 32-bit words with red in bits 16 to 23, green in 8 to 15 and blue
  // in 0 to 7.
  if (screen->root_depth != 24) return fail("the X server's screen must have depth 24");
  xcb_window_t parent = xcb_generate_id(conn);
  xcb_create_window(conn, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 1200, 800, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
  xcb_map_window(conn, parent);
  // Waiting for any reply makes the server work through the requests sent before it. After this
  // the parent window exists for other connections as well; without it the create request could
  // still be queued here.
  std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));

  std::vector<uint8_t> rgb;
  int32_t width = 0, height = 0;
  try {
    // Declared first and so destroyed last: the factory, instance, frame and view below all depend
    // on the loaded module.
    Module module(argv[1]);
    Factory factory(module);
    auto cid = factory.FindClass("Quiverline");
    if (!cid) return fail("the module has no class Quiverline");
    Instance inst = CreateInstance(factory, *cid);
    if (!inst) return fail("no instance");
    inst.component->vtbl->initialize(inst.component.get(), nullptr);
    auto frame = MakeHost<HostPlugFrame>();
    Vst3IEditController* ec = inst.controller.get();
    auto view = Ref<Vst3IPlugView>::Adopt(ec->vtbl->createView(ec, "editor"));
    if (!view) return fail("no editor view");
    // The view gets its frame before it is attached, so the host's side is in place when the
    // window opens.
    view->vtbl->setFrame(view.get(), frame->Frame());
    // At scale 1 the interface is not asked for, so a view without it can still be pictured.
    if (scale != 1.0f) {
      auto scaling = view.Query<Vst3IPlugViewContentScaleSupport>(Vst3IID_IPlugViewContentScaleSupport);
      if (!scaling || scaling->vtbl->setContentScaleFactor(scaling.get(), scale) != kVst3ResultOk) {
        return fail("the view refused the scale factor");
      }
    }
    // The window's number itself travels in the pointer argument, not the address of a variable
    // holding it.
    if (view->vtbl->attached(view.get(), reinterpret_cast<void*>(uintptr_t{parent}), "X11EmbedWindowID") !=
        kVst3ResultOk) {
      return fail("the view did not attach");
    }
    frame->FireTimers();

    Vst3ViewRect r{};
    view->vtbl->getSize(view.get(), &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, parent), nullptr);
    if (!tree || xcb_query_tree_children_length(tree) != 1) return fail("no child window");
    // The view does not hand out its window, so it is found as the parent's only child. The list
    // lies inside the reply, so the id is copied before the reply is freed.
    xcb_window_t child = xcb_query_tree_children(tree)[0];
    std::free(tree);
    for (int32_t y = 0; y < height; ++y) {
      // Asks for a single row, so pixel x is simply word x of the reply and no row stride is
      // needed.
      xcb_get_image_reply_t* img = xcb_get_image_reply(
          conn,
          xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, child, 0, static_cast<int16_t>(y),
                        static_cast<uint16_t>(width), 1, ~0u),
          nullptr);
      if (!img) return fail("GetImage failed");
      const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
      for (int32_t x = 0; x < width; ++x) {
        // Keeps the low byte after each shift: 0x00D6783C gives 214, 120, 60.
        rgb.push_back(static_cast<uint8_t>(px[x] >> 16));
        rgb.push_back(static_cast<uint8_t>(px[x] >> 8));
        rgb.push_back(static_cast<uint8_t>(px[x]));
      }
      std::free(img);
    }
    // The view is taken down in the reverse of its setup, and before the connection that owns the
    // parent window is closed.
    view->vtbl->removed(view.get());
    view->vtbl->setFrame(view.get(), nullptr);
    view.reset();
    inst.component->vtbl->terminate(inst.component.get());
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  xcb_disconnect(conn);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  // Rows are packed without padding, so the stride is three bytes per pixel.
  if (!png_image_write_to_file(&image, argv[2], 0, rgb.data(), width * 3, nullptr)) {
    return fail(std::string("cannot write the PNG: ") + image.message);
  }
  std::printf("%s: %d x %d\n", argv[2], width, height);
  return 0;
}
