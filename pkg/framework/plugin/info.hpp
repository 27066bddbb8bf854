// The identity of a plug-in class and the class ID derived from it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "pkg/errors/errors.hpp"

namespace marlin::framework::editor {
struct EditorContext;
class EditorView;
}

namespace marlin::framework::plugin {

class Processor;

using ClassID = std::array<unsigned char, 16>;

struct Info {
  std::string ID;  // stable reverse-domain identifier; the class ID follows from it
  std::string Name;
  std::string Version;
  std::string Vendor;
  std::string Category;

  errors::Error ValidateUID() const;
  // MD5 of the ID's UTF-8 bytes with the RFC 4122 version-4 and variant bits set,
  // so the class ID a host stores in its projects never changes while the ID text does not.
  ClassID generateDeterministicUID() const;
};

// A registrable plug-in class: its processors and, when it has one, its editor. The
// editor is the class's, not the processor's, so that a format whose editor runs
// apart from the DSP (an LV2 UI) makes it without a processor.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::unique_ptr<Processor> CreateProcessor() = 0;
  virtual Info GetInfo() = 0;
  // UI thread. An editor for one instance, which it reaches only through the context
  // (the editor keeps its own copy); null, the default, means no editor.
  virtual std::unique_ptr<editor::EditorView> CreateEditor(const editor::EditorContext& context);
};

}  // namespace marlin::framework::plugin
