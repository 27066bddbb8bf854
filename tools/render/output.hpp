// The output file: written under a temporary name in the output's folder and renamed
// onto the output's name only when complete, so that a failed, interrupted or killed
// render never leaves a partial file under that name.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quiverline::render {

// The libsndfile format of the output: --format's TYPE[:ENCODING] when given;
// otherwise the input's format when the input is a WAV file that libsndfile can
// write back, and 32-bit float WAV in every other case. Throws Failure(kExitUsage)
// for a type or encoding libsndfile does not know, or one that cannot hold the
// channels at the sample rate.
int ChooseOutputFormat(const std::optional<std::string>& option, int inputFormat, int channels, int sampleRate);

class OutputFile {
 public:
  // Creates the temporary file next to path; throws Failure(kExitOutput) when it
  // cannot, or when path names a folder.
  OutputFile(const std::string& path, int format, int channels, int sampleRate);
  // Removes the temporary file unless Commit succeeded.
  ~OutputFile();

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const float* interleaved, int64_t frames);
  // Completes the file and renames it onto the output's name.
  void Commit();

  const std::string& TemporaryPath() const { return tempPath_; }

 private:
  void discard();

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  SNDFILE* file_ = nullptr;
  bool committed_ = false;
};

}  // namespace quiverline::render
