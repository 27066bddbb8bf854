/*
 * Runs child programs and turns their wait status and output into a ToolRun. The captured runs go
 * through spawn with two scratch files that are read back after the child ends, so a child with
 * much output cannot block on a full pipe. The terminal run forks onto a pseudo-terminal and
 * drains it while the child lives. A child started without waiting must be reaped once, by
 * WaitTool or by a ToolEnded that returns true.
 */
#include "render/tool_run.hpp"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace marlin::testhost {

namespace {

// The pointers lead into program and args, so both must outlive the result and stay unchanged
// until the child has started.
std::vector<char*> argvOf(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  // The child wrote through a duplicate of this descriptor, which shares its file offset; without
  // the seek, reading would start at the end and find nothing.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}

int scratchFile() {
  char path[] = "/tmp/quiverline-tool-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // With its name gone, the file lives only as long as a descriptor to it, so an aborted test
  // leaves nothing in /tmp.
  unlink(path);
  return fd;
}

// An ended child matches one of the two tests; the other field keeps its default, -1 or 0.
void fill(ToolRun& run, int status) {
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

pid_t spawn(const std::string& program, const std::vector<std::string>& args, int outFd, int errFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  if (errFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  auto argv = argvOf(program, args);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("posix_spawn " + program + " failed");
  return pid;
}

// The module logs one line when it is loaded, the caption fonts' notice, which
// carries the local date and time; it is the plug-in's, not the program's.
std::string withoutModuleNotice(const std::string& text) {
  static constexpr std::string_view kNotice =
      " Quiverline: built without the marlin_fonts tag; captions use the Liberation Sans fallback (see FONTS.md)";
  std::string kept;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // end is one past the newline, so kept lines keep theirs; a last line without one runs to the
    // end of the text.
    end = end == std::string::npos ? text.size() : end + 1;
    std::string_view line(text.data() + begin, end - begin);
    if (line.find(kNotice) == std::string_view::npos) kept.append(line);
    begin = end;
  }
  return kept;
}

}  // namespace

ToolRun RunTool(const std::string& program, const std::vector<std::string>& args) {
  int out = scratchFile(), err = scratchFile();
  ToolRun run = WaitTool(spawn(program, args, out, err));
  run.out = withoutModuleNotice(readAll(out));
  run.err = withoutModuleNotice(readAll(err));
  close(out);
  close(err);
  return run;
}

pid_t StartTool(const std::string& program, const std::vector<std::string>& args) {
  return spawn(program, args, -1, -1);
}

ToolRun WaitTool(pid_t pid) {
  ToolRun run;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  fill(run, status);
  return run;
}

bool ToolEnded(pid_t pid, ToolRun* done) {
  int status = 0;
  // Returns 0 while the child runs. Once it returns pid the child is reaped, and a later WaitTool
  // on it would throw.
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  fill(*done, status);
  return true;
}

ToolRun RunToolOnTerminal(const std::string& program, const std::vector<std::string>& args) {
  // Built before the fork, so the child has nothing to allocate before execv.
  auto argv = argvOf(program, args);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    execv(program.c_str(), argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
  }
  ToolRun run;
  char buf[4096];
  // Reading ends with EIO once the program has exited and closed the terminal.
  for (;;) {
    ssize_t n = read(master, buf, sizeof buf);
    if (n > 0) {
      run.out.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  // Waiting comes after draining: a child writing to a full terminal would otherwise never exit.
  close(master);
  run.out = withoutModuleNotice(run.out);
  ToolRun ended = WaitTool(pid);
  run.exitCode = ended.exitCode;
  run.signal = ended.signal;
  return run;
}

}  // namespace marlin::testhost
