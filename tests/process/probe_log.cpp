/*
 * Collects the records that the test module sends to an exported C function, in one list shared by
 * the whole process. A mutex guards the list, and readers get copies, so a test can go through
 * them while new records arrive.
 */
#include "process/probe_log.hpp"

#include <atomic>
#include <mutex>
#include <sstream>

namespace marlin::testhost {

namespace {

std::mutex mu;
std::vector<Recorded> records;
std::atomic<bool> enabled{true};

}  // namespace

void ProbeLog::Clear() {
  std::lock_guard lock(mu);
  records.clear();
}

void ProbeLog::SetEnabled(bool on) { enabled.store(on); }

std::vector<Recorded> ProbeLog::All() {
  std::lock_guard lock(mu);
  return records;
}

std::vector<Recorded> ProbeLog::Of(ProbeKind kind) {
  std::vector<Recorded> out;
  for (auto& r : All()) {
    if (r.kind == kind) out.push_back(r);
  }
  return out;
}

std::string ProbeLog::Trace() {
  std::ostringstream out;
  for (const auto& r : All()) {
    if (r.kind == ProbeKind::ProcessAudio) {
      out << (out.tellp() > 0 ? " " : "") << "P" << r.raw.numSamples;
    } else if (r.kind == ProbeKind::Automation) {
      out << (out.tellp() > 0 ? " " : "") << "A" << r.ints[0] << "=" << r.value;
    }
  }
  return out.str();
}

}  // namespace marlin::testhost

extern "C" __attribute__((visibility("default"))) void marlinTestsProbe(const marlin::testplugin::ProbeRecord* r) {
  using namespace marlin::testhost;
  // Checked before the record is copied or the lock taken, so a disabled log costs little.
  if (!enabled.load()) return;
  Recorded rec{r->kind, r->processor, r->method ? r->method : "", {r->ints[0], r->ints[1], r->ints[2]}, r->value, *r};
  // The text was copied into rec.method; the caller's pointer may not outlive this call.
  rec.raw.method = nullptr;
  std::lock_guard lock(mu);
  records.push_back(std::move(rec));
}
