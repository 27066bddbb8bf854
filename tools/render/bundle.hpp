// Where quiverline-render finds the plug-in bundle when no --bundle is given.
// Called from the main thread only, before the bundle is loaded.
#pragma once

#include <string>
#include <vector>

namespace quiverline::render {

// The places looked at, in order: the bundle beside the program (a build folder),
// the user's ~/.vst3, the system-wide /usr/lib/vst3, and the folder the build was
// configured to install into when that is neither of the two.
std::vector<std::string> BundleCandidates();

// The first candidate that exists. A user's copy in ~/.vst3 wins over the system's
// even when it does not load: the error then names the copy the user put there.
// Throws Failure(kExitPlugin) naming every place looked at when none exists.
std::string FindBundle();

// The same places as the help text names them: ~ for the home folder and no path
// of the folder the program happens to run from, so that the text (and the manual
// page made from it) is the same for every user.
std::vector<std::string> BundleSearchText();

}  // namespace quiverline::render
