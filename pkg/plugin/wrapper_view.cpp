// Exported functions of the plug view, its content scale support and its timers.
//
// Views exist only for instances whose plug-in class offers an editor. A view or tick handle
// that names no live view or timer is a broken host contract: it is contained and
// logged like any other failure and answered with kResultFalse (or nothing).
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

#include "bridge/component.h"
#include "bridge/view.h"
#include "pkg/errors/format.hpp"
#include "pkg/plugin/editor_view_bridge.hpp"
#include "pkg/plugin/wrapper.hpp"

using namespace marlin;
using namespace marlin::plugin;
using framework::plugin::As;

namespace {

constexpr int64_t kMaxCoordinate = std::numeric_limits<int32_t>::max();

std::shared_ptr<editorViewBridge> findView(uint64_t handle) {
  auto v = viewHandles().view(handle);
  if (!v) throw Panic(errors::Format("unknown view handle %d", {handle}));
  return v;
}

// A host rectangle's width and height, each computed without overflow; empty when
// either leaves the signed 32-bit range.
std::optional<EditorSize> sizeOf(const Vst3ViewRect& r) {
  const int64_t w = int64_t{r.right} - r.left;
  const int64_t h = int64_t{r.bottom} - r.top;
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  if (w < lo || w > kMaxCoordinate || h < lo || h > kMaxCoordinate) return std::nullopt;
  return EditorSize{static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

template <typename Optional>
Optional* editorAs(editorViewBridge& v) {
  // Asked at every call: an editor may offer an interface or not as it pleases.
  return dynamic_cast<Optional*>(v.view.get());
}

// Input and focus reach the editor only while it is attached.
EditorInput* attachedInput(editorViewBridge& v) {
  if (v.attachment != editorAttachment::editorAttached) return nullptr;
  return editorAs<EditorInput>(v);
}

}  // namespace

extern "C" uint64_t CoreEditControllerCreateView(uint64_t handle, void* view, uint8_t* scalable) {
  return exportValue<uint64_t>("CoreEditControllerCreateView", handle, 0, [&](ComponentRef& c) -> uint64_t {
    c.impl().traceHostCall("IEditController.createView");
    if (!c->plugin) return 0;
    auto record = editorViewBridge::create(getComponent(handle), *c->plugin);
    if (!record) return 0;
    PlugView* native = static_cast<PlugView*>(Require(view, "plug view"));
    if (editorAs<ScalableEditor>(*record)) *Require(scalable, "scalable flag") = 1;
    record->native = native;
    return viewHandles().add(std::move(record));
  });
}

extern "C" void CorePlugViewDestroy(uint64_t view) {
  recoverPanic<int>("CorePlugViewDestroy", [&] {
    auto v = findView(view);
    // The handle goes even when the editor fails on its way out.
    struct forget {
      uint64_t handle;
      ~forget() { viewHandles().remove(handle); }
    } forgetHandle{view};
    v->destroy();
    return 0;
  });
}

extern "C" tresult CorePlugViewSupportsPlatform(uint64_t view, const char* type) {
  return recoverPanicResult("CorePlugViewSupportsPlatform", [&]() -> tresult {
    if (!type) return kVst3ResultFalse;
    auto v = findView(view);
    return v->view->SupportsPlatform(type) ? kVst3ResultOk : kVst3ResultFalse;
  });
}

extern "C" tresult CorePlugViewAttach(uint64_t view, uint64_t parent, const char* type) {
  return recoverPanicResult("CorePlugViewAttach", [&]() -> tresult {
    if (parent == 0 || !type) return editor_invalid_argument();
    auto v = findView(view);
    v->component.impl().traceHostCall("IPlugView.attached");
    return v->attach(type, static_cast<uintptr_t>(parent)) ? kVst3ResultOk : kVst3ResultFalse;
  });
}

extern "C" tresult CorePlugViewRemove(uint64_t view) {
  return recoverPanicResult("CorePlugViewRemove", [&]() -> tresult {
    auto v = findView(view);
    v->component.impl().traceHostCall("IPlugView.removed");
    return v->remove() ? kVst3ResultOk : kVst3ResultFalse;
  });
}

extern "C" tresult CorePlugViewGetSize(uint64_t view, Vst3ViewRect* rect) {
  return recoverPanicResult("CorePlugViewGetSize", [&]() -> tresult {
    if (!rect) return editor_invalid_argument();
    auto v = findView(view);
    *rect = v->rect;
    return kVst3ResultOk;
  });
}

extern "C" tresult CorePlugViewResize(uint64_t view, Vst3ViewRect* rect) {
  return recoverPanicResult("CorePlugViewResize", [&]() -> tresult {
    if (!rect) return editor_invalid_argument();
    const Vst3ViewRect wanted = *rect;
    auto size = sizeOf(wanted);
    if (!size || size->Width <= 0 || size->Height <= 0) return editor_invalid_argument();
    auto v = findView(view);
    if (v->view->Resize(*size)) return kVst3ResultFalse;
    v->rect = wanted;
    return kVst3ResultOk;
  });
}

extern "C" tresult CorePlugViewCanResize(uint64_t view) {
  return recoverPanicResult("CorePlugViewCanResize", [&]() -> tresult {
    auto v = findView(view);
    return editorAs<ResizableEditor>(*v) ? kVst3ResultOk : kVst3ResultFalse;
  });
}

extern "C" tresult CorePlugViewConstrainSize(uint64_t view, Vst3ViewRect* rect) {
  return recoverPanicResult("CorePlugViewConstrainSize", [&]() -> tresult {
    if (!rect) return editor_invalid_argument();
    // Empty and negative sizes pass: the editor names the nearest size it takes.
    auto size = sizeOf(*rect);
    if (!size) return editor_invalid_argument();
    auto v = findView(view);
    auto* resizable = editorAs<ResizableEditor>(*v);
    if (!resizable) return kVst3ResultFalse;
    const EditorSize fit = resizable->ConstrainSize(*size);
    const int64_t right = int64_t{rect->left} + fit.Width;
    const int64_t bottom = int64_t{rect->top} + fit.Height;
    if (fit.Width < 1 || fit.Height < 1 || right > kMaxCoordinate || bottom > kMaxCoordinate) {
      return kVst3ResultFalse;
    }
    rect->right = static_cast<int32_t>(right);
    rect->bottom = static_cast<int32_t>(bottom);
    return kVst3ResultOk;
  });
}

extern "C" void CorePlugViewTimerTick(uint64_t timer) {
  recoverPanic<int>("CorePlugViewTimerTick", [&] {
    auto entry = viewHandles().tick(timer);
    if (!entry) throw Panic(errors::Format("unknown timer handle %d", {timer}));
    // Holding the view keeps the editor alive through its own tick, whatever the
    // tick does to the view or its timers.
    auto v = entry->view.lock();
    if (!v) return 0;
    entry->tick();
    return 0;
  });
}

extern "C" tresult CorePlugViewWheel(uint64_t view, float distance) {
  return recoverPanicResult("CorePlugViewWheel", [&]() -> tresult {
    auto v = findView(view);
    auto* input = attachedInput(*v);
    return input && input->OnWheel(distance) ? kVst3ResultOk : kVst3ResultFalse;
  });
}

extern "C" tresult CorePlugViewKey(uint64_t view, int16_t key, int16_t keyCode, int16_t modifiers, uint8_t down) {
  return recoverPanicResult("CorePlugViewKey", [&]() -> tresult {
    auto v = findView(view);
    auto* input = attachedInput(*v);
    const EditorKey k{static_cast<uint16_t>(key), keyCode, modifiers};
    return input && input->OnKey(k, down != 0) ? kVst3ResultOk : kVst3ResultFalse;
  });
}

extern "C" tresult CorePlugViewFocus(uint64_t view, uint8_t focused) {
  return recoverPanicResult("CorePlugViewFocus", [&]() -> tresult {
    auto v = findView(view);
    auto* input = attachedInput(*v);
    if (!input) return kVst3ResultFalse;
    input->OnFocus(focused != 0);
    return kVst3ResultOk;
  });
}

extern "C" tresult CorePlugViewScale(uint64_t view, float factor) {
  return recoverPanicResult("CorePlugViewScale", [&]() -> tresult {
    if (!(factor > 0) || std::isinf(factor)) return editor_invalid_argument();
    auto v = findView(view);
    auto* scalable = editorAs<ScalableEditor>(*v);
    return scalable && !scalable->SetScaleFactor(factor) ? kVst3ResultOk : kVst3ResultFalse;
  });
}
