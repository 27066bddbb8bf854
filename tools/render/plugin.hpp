// The plug-in as quiverline-render hosts it: the bundle loaded through its exported
// entry points, one instance of its first audio effect class, initialised, with the
// descriptions of its parameters and factory programs read once. Everything goes
// through the VST3 method tables, as in any host.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.hpp"

namespace quiverline::render {

namespace th = marlin::testhost;

class HostedPlugin {
 public:
  // Throws Failure(kExitPlugin) when the bundle does not load or offers no usable class.
  explicit HostedPlugin(const std::string& bundle);
  ~HostedPlugin();

  HostedPlugin(const HostedPlugin&) = delete;
  HostedPlugin& operator=(const HostedPlugin&) = delete;

  const std::string& ClassName() const { return className_; }
  const std::vector<th::ParameterDescription>& Parameters() const { return parameters_; }
  // The parameter whose title or short title is name, ignoring case, or whose ID it
  // is; null when none is.
  const th::ParameterDescription* FindParameter(std::string_view name) const;

  // The program-change parameter and the names of its programs; null and empty when
  // the plug-in has none.
  const th::ParameterDescription* ProgramParameter() const { return programParameter_; }
  const std::vector<std::string>& Programs() const { return programs_; }

  // The parameter's plain value at a normalised one, and back, as the plug-in converts.
  double ToPlain(const th::ParameterDescription& p, double normalized) const;
  double ToNormalized(const th::ParameterDescription& p, double plain) const;

  // Brings the instance into processing for offline rendering of 32-bit stereo in
  // blocks of at most maxBlock frames; throws Failure(kExitPlugin) on a refusal.
  void Start(double sampleRate, int32_t maxBlock);
  // One process call; throws Failure(kExitPlugin) unless the plug-in answers kResultOk.
  void Process(Vst3ProcessData* data);
  // Ends processing; called by the destructor too.
  void Stop();

 private:
  void open(const std::string& bundle);
  void close();

  std::unique_ptr<th::Module> module_;
  bool entered_ = false;
  std::unique_ptr<th::Factory> factory_;
  th::Instance instance_;
  bool initialized_ = false;
  bool active_ = false;
  bool processing_ = false;

  std::string className_;
  std::vector<th::ParameterDescription> parameters_;
  const th::ParameterDescription* programParameter_ = nullptr;
  std::vector<std::string> programs_;
};

}  // namespace quiverline::render
