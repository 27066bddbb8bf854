#include "tools/render/bundle.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tools/render/failure.hpp"
#include "tools/render/text.hpp"

namespace quiverline::render {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSystemFolder = "/usr/lib/vst3";

// $HOME as the shell sets it; the password database when it is unset or empty
// (a service or a cron job), so that ~/.vst3 means the same folder everywhere.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

fs::path inFolder(const fs::path& folder) { return (folder / QUIVERLINE_BUNDLE_NAME).lexically_normal(); }

// The build's own install folder, when it is not one of the two standard ones.
std::optional<fs::path> configuredBundle(const std::string& home) {
  fs::path configured = fs::path(QUIVERLINE_INSTALLED_BUNDLE).lexically_normal();
  if (configured == inFolder(kSystemFolder)) return std::nullopt;
  if (!home.empty() && configured == inFolder(fs::path(home) / ".vst3")) return std::nullopt;
  return configured;
}

}  // namespace

std::vector<std::string> BundleCandidates() {
  std::vector<std::string> out;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) out.push_back(inFolder(self.parent_path()).string());
  const std::string home = homeFolder();
  if (!home.empty()) out.push_back(inFolder(fs::path(home) / ".vst3").string());
  out.push_back(inFolder(kSystemFolder).string());
  if (auto configured = configuredBundle(home)) out.push_back(configured->string());
  return out;
}

std::string FindBundle() {
  const std::vector<std::string> candidates = BundleCandidates();
  std::string looked;
  for (size_t i = 0; i < candidates.size(); ++i) {
    std::error_code ec;
    if (fs::exists(candidates[i], ec)) return candidates[i];
    looked += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ") + Quoted(candidates[i]);
  }
  throw Failure(kExitPlugin, "found no plug-in bundle at " + looked + "; install the plug-in or give --bundle PATH");
}

std::vector<std::string> BundleSearchText() {
  std::vector<std::string> out = {std::string(QUIVERLINE_BUNDLE_NAME) + " beside the program (a build folder)",
                                  std::string("~/.vst3/") + QUIVERLINE_BUNDLE_NAME, inFolder(kSystemFolder).string()};
  if (auto configured = configuredBundle(homeFolder())) out.push_back(configured->string());
  return out;
}

}  // namespace quiverline::render
