// One LV2 instance: the product's processor, the ports the host connected, the
// value each control port had when the instance last looked at it ("seen"), and the
// process context the processor runs in.
//
// A control port counts as an edit only when its value differs from the seen one,
// so a host that leaves its ports alone never disturbs what the processor holds
// (the startup overrides, a program's factory values, a restored state). Before the
// first run the instance has seen every parameter's default. A saved state carries
// the seen values beside it: a port the plug-in never saw move (a program changed its
// parameter inside) still holds the host's old value, which the host saves and sets
// again on reload, and that must not count as an edit then either. A state load
// restores those seen values; a state without them makes the restored parameter
// values the seen ones.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lv2/features.hpp"
#include "lv2/plugin.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/driver.hpp"
#include "pkg/framework/process/context.hpp"

namespace marlin::lv2 {

class Instance {
 public:
  // Any thread (the host's instantiation). Null and the reason when the processor
  // cannot be made or refuses the sample rate.
  static errors::Result<std::unique_ptr<Instance>> New(const PluginDescription& description, double sampleRate,
                                                       const HostFeatures& host);

  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const HostFeatures& Host() const { return host_; }
  uint32_t PortCount() const {
    return kFirstControlPort + static_cast<uint32_t>(controls_.size() + outputPorts_.size());
  }

  // Audio thread class. False for an index the plug-in does not have.
  bool ConnectPort(uint32_t port, void* data);
  // Instantiation thread class.
  void Activate();
  void Deactivate();
  // Audio thread: the port changes, then n samples, through the framework's driver
  // (which renders in the plug-in's own floating-point mode). Allocates nothing.
  void Run(uint32_t n);

  // The host's save thread (it may run beside Run): the whole state as the VST3
  // component saves it.
  errors::Result<std::vector<uint8_t>> SaveState();
  // The host's save thread: the seen value of each control input port, in port order.
  std::vector<float> SeenPorts() const;
  // Instantiation thread class (never during Run): nil when seen can stand for this
  // instance's control ports (one finite value per port), else why not.
  errors::Error CheckSeenPorts(std::span<const float> seen) const;
  // Instantiation thread class (never during Run): loads the whole state, which
  // changes nothing when refused. Without seen, or with seen that fails
  // CheckSeenPorts, the restored parameter values are the seen ones.
  errors::Error RestoreState(std::span<const uint8_t> bytes, std::optional<std::span<const float>> seen);

 private:
  struct controlPort {
    framework::param::Parameter* param = nullptr;
    const float* data = nullptr;
    // Written by Run, read by a save on the host's other thread.
    std::atomic<float> seen{0};
  };

  Instance() = default;
  // The ports that changed since the last look, as changes at the block's start (the
  // driver applies a program before the others); remembers them as seen.
  std::span<const framework::process::ParameterChange> collectPortChanges();
  void markSeenFromParameters();

  HostFeatures host_;
  std::unique_ptr<framework::plugin::Driver> driver_;
  std::shared_ptr<framework::param::Registry> registry_;
  std::array<float*, kAudioInputs + kAudioOutputs> audio_{};
  std::vector<controlPort> controls_;
  // One change per control port at most, sized at creation.
  std::vector<framework::process::ParameterChange> changes_;
  struct outputPort {
    uint32_t displayID = 0;
    float* data = nullptr;
  };
  std::vector<outputPort> outputPorts_;
  // Null when the processor shows nothing beyond its parameters: the output ports then
  // carry 0.
  const framework::plugin::DisplayValueProvider* displayValues_ = nullptr;
};

}  // namespace marlin::lv2
