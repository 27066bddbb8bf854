// Runs a command-line program as a user would and collects what it left: its exit
// status or the signal that ended it, and what it wrote to standard output and error.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace marlin::testhost {

struct ToolRun {
  int exitCode = -1;  // -1 when a signal ended it
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs program with args, standard input from /dev/null, and waits for it.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& args);

// Starts program with args and standard input, output and error on /dev/null; the
// caller waits for it with WaitTool.
pid_t StartTool(const std::string& program, const std::vector<std::string>& args);
// Waits for a started program; fills exitCode or signal.
ToolRun WaitTool(pid_t pid);
// Whether the started program has ended, without waiting; fills *done when it has.
bool ToolEnded(pid_t pid, ToolRun* done);

// Runs program with args on a new pseudo-terminal as its standard input, output and
// error, and returns everything the terminal received.
ToolRun RunToolOnTerminal(const std::string& program, const std::vector<std::string>& args);

}  // namespace marlin::testhost
