#include "tools/render/output.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/render/failure.hpp"
#include "tools/render/text.hpp"

namespace quiverline::render {

namespace {

// ---- Format choice ----------------------------------------------------------

struct encoding {
  const char* name;
  int subtypes[2];  // the first that the file type takes is used
};

// The encodings --format names, with libsndfile's subtypes for them. 8-bit PCM is
// signed in some file types and unsigned in others (WAV).
constexpr encoding kEncodings[] = {
    {"pcm8", {SF_FORMAT_PCM_S8, SF_FORMAT_PCM_U8}},
    {"pcm16", {SF_FORMAT_PCM_16, 0}},
    {"pcm24", {SF_FORMAT_PCM_24, 0}},
    {"pcm32", {SF_FORMAT_PCM_32, 0}},
    {"float", {SF_FORMAT_FLOAT, 0}},
    {"double", {SF_FORMAT_DOUBLE, 0}},
    {"ulaw", {SF_FORMAT_ULAW, 0}},
    {"alaw", {SF_FORMAT_ALAW, 0}},
    {"vorbis", {SF_FORMAT_VORBIS, 0}},
    {"opus", {SF_FORMAT_OPUS, 0}},
};

bool isWav(int format) {
  int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

bool valid(int format, int channels, int sampleRate) {
  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  return sf_format_check(&info) != 0;
}

// libsndfile's table of file types (SFC_GET_FORMAT_MAJOR) or of encodings
// (SFC_GET_FORMAT_SUBTYPE), each entry with its format bits, name and extension.
std::vector<SF_FORMAT_INFO> formatTable(int countCommand, int entryCommand) {
  std::vector<SF_FORMAT_INFO> out;
  int count = 0;
  sf_command(nullptr, countCommand, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    if (sf_command(nullptr, entryCommand, &info, sizeof info) == 0) out.push_back(info);
  }
  return out;
}

int formatFromOption(const std::string& option, int inputFormat, int channels, int sampleRate) {
  const std::string what = "--format " + Quoted(option) + ": ";
  size_t colon = option.find(':');
  std::string type = option.substr(0, colon);
  std::string enc = colon == std::string::npos ? "" : option.substr(colon + 1);

  int major = 0;
  std::string types;
  for (const auto& m : formatTable(SFC_GET_FORMAT_MAJOR_COUNT, SFC_GET_FORMAT_MAJOR)) {
    std::string extension = m.extension ? m.extension : "";
    if (types.find(" " + extension + ",") == std::string::npos) types += " " + extension + ",";
    if (!major && extension == type) major = m.format;
  }
  if (!major) {
    if (!types.empty()) types.pop_back();  // the last comma
    throw Failure(kExitUsage, what + "unknown file type " + Quoted(type) + "; the types are" + types);
  }

  if (!enc.empty()) {
    for (const auto& e : kEncodings) {
      if (enc != e.name) continue;
      for (int sub : e.subtypes) {
        if (sub && valid(major | sub, channels, sampleRate)) return major | sub;
      }
      throw Failure(kExitUsage, what + "this file type cannot hold " + std::to_string(channels) + " channel(s) of " +
                                    enc + " at " + std::to_string(sampleRate) + " Hz");
    }
    std::string names;
    for (const auto& e : kEncodings) names += std::string(names.empty() ? " " : ", ") + e.name;
    throw Failure(kExitUsage, what + "unknown encoding " + Quoted(enc) + "; the encodings are" + names);
  }

  // No encoding given: the input's when the type takes it, else the most faithful
  // the type takes, else any it takes.
  std::vector<int> candidates = {inputFormat & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                                 SF_FORMAT_VORBIS};
  for (const auto& sub : formatTable(SFC_GET_FORMAT_SUBTYPE_COUNT, SFC_GET_FORMAT_SUBTYPE)) {
    candidates.push_back(sub.format);
  }
  for (int sub : candidates) {
    if (sub && valid(major | sub, channels, sampleRate)) return major | sub;
  }
  throw Failure(kExitUsage, what + "this file type cannot hold " + std::to_string(channels) + " channel(s) at " +
                                std::to_string(sampleRate) + " Hz");
}

// ---- The temporary file and fatal signals -----------------------------------

// The temporary file a fatal signal must not leave behind; one output exists at a time.
char gTempPath[8192];
volatile sig_atomic_t gTempSet = 0;

const int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void removeTemporaryAndDie(int sig) {
  if (gTempSet) unlink(gTempPath);
  // SA_RESETHAND restored the default action: once this handler returns the signal,
  // still pending, ends the process as it would have without the handler.
  raise(sig);
}

void installSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction sa {};
  sa.sa_handler = removeTemporaryAndDie;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : kFatalSignals) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

sigset_t fatalSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kFatalSignals) sigaddset(&set, sig);
  return set;
}

}  // namespace

int ChooseOutputFormat(const std::optional<std::string>& option, int inputFormat, int channels, int sampleRate) {
  if (option) return formatFromOption(*option, inputFormat, channels, sampleRate);
  if (isWav(inputFormat) && valid(inputFormat, channels, sampleRate)) return inputFormat;
  return SF_FORMAT_WAV | SF_FORMAT_FLOAT;
}

OutputFile::OutputFile(const std::string& path, int format, int channels, int sampleRate) : path_(path) {
  namespace fs = std::filesystem;
  const std::string cannot = "cannot write " + Quoted(path) + ": ";
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw Failure(kExitOutput, cannot + "it is a folder");

  fs::path target(path);
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  // A hidden name beside the output: ".OUT.wav.XXXXXX".
  std::string hidden = target.filename().string();
  hidden.insert(0, 1, '.');
  hidden.append(".XXXXXX");
  std::string pattern = (folder / hidden).string();
  if (pattern.size() >= sizeof gTempPath) throw Failure(kExitOutput, cannot + "the path is too long");

  installSignalHandlers();
  // The name is published to the signal handler in the same breath as the file
  // appears, so that no signal finds one without the other.
  sigset_t block = fatalSignals(), old;
  sigprocmask(SIG_BLOCK, &block, &old);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  int err = errno;
  if (fd_ >= 0) {
    std::memcpy(gTempPath, name.data(), name.size());
    gTempSet = 1;
    tempPath_ = name.data();
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (fd_ < 0) {
    throw Failure(kExitOutput,
                  cannot + "no file can be created in " + Quoted(folder.string()) + ": " + std::strerror(err));
  }

  // mkostemp made the file private; the output gets the usual permissions.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);

  SF_INFO info{};
  info.format = format;
  info.channels = channels;
  info.samplerate = sampleRate;
  file_ = sf_open_fd(fd_, SFM_WRITE, &info, SF_FALSE);
  if (!file_) {
    std::string why = sf_strerror(nullptr);
    discard();
    throw Failure(kExitOutput, cannot + why);
  }
  // Integer formats saturate instead of wrapping round when a sample exceeds full scale.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::Write(const float* interleaved, int64_t frames) {
  if (sf_writef_float(file_, interleaved, frames) != frames) {
    throw Failure(kExitOutput, "cannot write " + Quoted(path_) + ": " + sf_strerror(file_));
  }
}

void OutputFile::Commit() {
  const std::string cannot = "cannot write " + Quoted(path_) + ": ";
  int err = sf_close(file_);
  file_ = nullptr;
  if (err != SF_ERR_NO_ERROR) throw Failure(kExitOutput, cannot + sf_error_number(err));
  if (fsync(fd_) != 0) throw Failure(kExitOutput, cannot + std::strerror(errno));
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw Failure(kExitOutput, cannot + std::strerror(errno));
  if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) throw Failure(kExitOutput, cannot + std::strerror(errno));
  committed_ = true;
  gTempSet = 0;
}

void OutputFile::discard() {
  if (file_) sf_close(file_);
  file_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!committed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
  gTempSet = 0;
}

}  // namespace quiverline::render
