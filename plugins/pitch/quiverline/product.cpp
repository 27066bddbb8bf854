/*
 * Joins Quiverline's processor and its optional editor into the product that is registered with
 * the framework. NewProduct moves the editor factory into one shared quiverlineClass, which calls
 * it once for each CreateEditor and builds a new processor for each CreateProcessor.
 */
#include "plugins/pitch/quiverline/product.hpp"

#include "plugins/pitch/quiverline/processor.hpp"

namespace quiverline {

std::unique_ptr<marlin::framework::plugin::Processor> quiverlineClass::CreateProcessor() {
  return newProcessor();
}

marlin::framework::plugin::Info quiverlineClass::GetInfo() {
  return {kPluginID, "Quiverline", "1.0.0", "Hollowmere", "Fx|Pitch Shift"};
}

std::unique_ptr<marlin::framework::editor::EditorView> quiverlineClass::CreateEditor(
    const marlin::framework::editor::EditorContext& context) {
  // Calling an empty std::function throws std::bad_function_call, so a class made without a
  // factory answers null instead.
  return editor_ ? editor_(context) : nullptr;
}

marlin::framework::plugin::Product NewProduct(EditorFactory editor) {
  return {"Quiverline", {"Hollowmere", "", ""}, {std::make_shared<quiverlineClass>(std::move(editor))}};
}

}  // namespace quiverline
