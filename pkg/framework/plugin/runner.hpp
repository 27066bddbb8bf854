// One processor run as a format adapter runs it, with nothing of any format: the
// factory program rules, the parameter changes of a block applied at their sample
// offsets, and the state bytes. The VST3 instance (pkg/plugin) follows the same rules
// for its host; an adapter for another format drives a processor through a Runner.
//
// Threads: Setup, SetActive, SetFromController, SaveState and LoadState are for the
// adapter's main (or UI) thread, Process for the audio thread; the adapter keeps the
// first group from running while Process does.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/plugin/processor.hpp"
#include "pkg/framework/plugin/programs.hpp"
#include "pkg/framework/process/context.hpp"

namespace marlin::framework::plugin {

class Runner {
 public:
  static constexpr double kProvisionalSampleRate = 48000;
  static constexpr int32_t kProvisionalBlockSize = 8192;

  // Takes the processor over, registers its "Program" parameter when it offers
  // factory programs, and initialises it at the provisional rate and block size, so
  // that a state load or a value set before Setup finds it complete.
  static errors::Result<std::unique_ptr<Runner>> New(std::unique_ptr<plugin::Processor> processor);

  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  plugin::Processor& Processor() { return *processor_; }
  // Null when the processor offers no factory programs.
  FactoryProgramRules* Programs() const { return programs_.get(); }

  // The processor's Initialize for the sample rate and the longest block Process will
  // be given, and the process context sized for it.
  errors::Error Setup(double sampleRate, int32_t maxBlockSize);
  errors::Error SetActive(bool active);

  // Audio thread, after Setup. Renders n samples (0 <= n <= the maximum block size)
  // from the input channels into the output channels (either may alias the other).
  // The changes (normalized values) may come in any order: they are sorted by sample
  // offset, those at 0 or below taking effect before the first sample and those at n
  // or beyond after the last. At each offset a program change applies first, then
  // every other change is stored (an unknown ID, a value that is not finite or the
  // echo of a restored value changes nothing) and reported to the processor's
  // AutomationParameterChanged. More changes than the context holds are coalesced as
  // the context does. Allocates nothing.
  void Process(std::span<float* const> inputs, std::span<float* const> outputs, int32_t n,
               std::span<const process::ParameterChange> changes);

  // A change from the adapter's controls or the editor, outside Process: a program
  // selection applies the program at once; any other value is stored, clamped to
  // [0, 1], and reported to ControllerParameterChanged, unless it echoes a restored
  // value. A value that is not finite changes nothing; an unknown ID fails with
  // errors::ErrInvalidArgument.
  errors::Error SetFromController(uint32_t id, double normalized);

  // The same bytes as the VST3 component state.
  errors::Result<std::vector<uint8_t>> SaveState();
  errors::Error LoadState(std::span<const uint8_t> bytes);

 private:
  explicit Runner(std::unique_ptr<plugin::Processor> processor);
  void processChunk(int32_t start, int32_t end);
  void applyGroup(std::span<const process::ParameterChange> group);

  std::unique_ptr<plugin::Processor> processor_;
  std::unique_ptr<FactoryProgramRules> programs_;
  AutomationParameterProcessor* automation_ = nullptr;
  std::unique_ptr<process::Context> ctx_;
  double sampleRate_ = 0;
  // The block's channel views and a chunk's, sized at Setup.
  std::vector<process::Channel> blockInput_;
  std::vector<process::Channel> blockOutput_;
  std::vector<process::Channel> chunkInput_;
  std::vector<process::Channel> chunkOutput_;
};

}  // namespace marlin::framework::plugin
