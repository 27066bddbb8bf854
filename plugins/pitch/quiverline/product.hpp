// Quiverline's identity and its one plug-in class.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "pkg/framework/editor/editor.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/product.hpp"

namespace quiverline {

// Hosts store the class ID derived from this identifier in their projects: it must
// never change between releases.
inline constexpr const char* kPluginID = "com.hollowmere.quiverline";

// How the class makes its editor. The editor is a layer of its own (X11, fonts,
// artwork) that the processor's side never links: a library that carries the editor
// hands it in, one that carries only the DSP (the LV2 plug-in) leaves it out.
using EditorFactory =
    std::function<std::unique_ptr<marlin::framework::editor::EditorView>(const marlin::framework::editor::EditorContext&)>;

class quiverlineClass : public marlin::framework::plugin::Plugin {
 public:
  explicit quiverlineClass(EditorFactory editor = nullptr) : editor_(std::move(editor)) {}

  std::unique_ptr<marlin::framework::plugin::Processor> CreateProcessor() override;
  marlin::framework::plugin::Info GetInfo() override;
  std::unique_ptr<marlin::framework::editor::EditorView> CreateEditor(
      const marlin::framework::editor::EditorContext& context) override;

 private:
  EditorFactory editor_;
};

marlin::framework::plugin::Product NewProduct(EditorFactory editor = nullptr);

}  // namespace quiverline
