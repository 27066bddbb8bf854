/*
 * Keeps a process-wide log of the calls an editor reports and answers them with prepared replies.
 * A test calls Reset, then sets replies and hooks by method name. For each reported call
 * marlinTestsEditorProbe adds a log entry, copies out the matching reply and runs the matching
 * hook; the test then reads the log. One mutex guards the log, replies and hooks.
 */
#include "host_tests/editor_script.hpp"

#include <map>
#include <mutex>

namespace marlin::testhost {

namespace {

std::mutex mu;
std::vector<EditorCall> calls;
std::map<std::string, EditorProbeReply> replies;
std::map<std::string, std::function<void(const EditorCall&)>> hooks;

EditorProbeReply defaultSize() {
  EditorProbeReply r;
  r.width = 300;
  r.height = 200;
  return r;
}

}  // namespace

void EditorScript::Reset() {
  std::lock_guard lock(mu);
  calls.clear();
  replies.clear();
  hooks.clear();
  replies["InitialSize"] = defaultSize();
}

void EditorScript::Reply(const std::string& method, const EditorProbeReply& reply) {
  std::lock_guard lock(mu);
  replies[method] = reply;
}

void EditorScript::OnCall(const std::string& method, std::function<void(const EditorCall&)> hook) {
  std::lock_guard lock(mu);
  hooks[method] = std::move(hook);
}

std::vector<EditorCall> EditorScript::Calls() {
  std::lock_guard lock(mu);
  return calls;
}

std::vector<EditorCall> EditorScript::Of(const std::string& method) {
  std::vector<EditorCall> out;
  // Calls returns a copy made under the lock, so the filtering runs on a snapshot without holding
  // it.
  for (auto& c : Calls()) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}

std::vector<std::string> EditorScript::Methods() {
  std::vector<std::string> out;
  for (const auto& c : Calls()) out.push_back(c.method);
  return out;
}

std::string EditorScript::LastResult(const std::string& operation) {
  auto results = Of(operation);
  return results.empty() ? "(none)" : results.back().text;
}

}  // namespace marlin::testhost

extern "C" __attribute__((visibility("default"))) void marlinTestsEditorProbe(
    const marlin::testplugin::EditorProbeCall* c, marlin::testplugin::EditorProbeReply* reply) {
  using namespace marlin::testhost;
  EditorCall rec{c->method, c->text, {c->ints[0], c->ints[1], c->ints[2], c->ints[3]}, c->value};
  std::function<void(const EditorCall&)> hook;
  {
    std::lock_guard lock(mu);
    calls.push_back(rec);
    // A method without a prepared reply leaves the caller's reply as it was passed in.
    if (auto it = replies.find(rec.method); it != replies.end()) *reply = it->second;
    // Copied rather than referenced, so the hook stays valid even if it calls Reset or replaces
    // itself through OnCall.
    if (auto it = hooks.find(rec.method); it != hooks.end()) hook = it->second;
  }
  // Outside the lock: a hook may call the plug-in, which reports again.
  if (hook) hook(rec);
}
