// A one-line progress bar on standard error, redrawn in place.
#pragma once

#include <cstdint>
#include <string>

namespace zuv::cli {

struct Progress {
  int percent = 0;           // 0..100
  std::uint64_t bytes = 0;   // bytes moved so far
  double seconds = 0.0;      // since the job started
};

class ProgressBar {
 public:
  // An invisible bar draws nothing at all.
  ProgressBar(bool visible, std::string label);

  // Redraws the line, at most ten times a second.
  void Show(const Progress& progress);
  // Draws the final state and ends the line.
  void Finish(const Progress& progress);
  // Blanks the line, so that a message can take its place.
  void Clear();

 private:
  void Draw(const Progress& progress);

  bool visible_;
  std::string label_;
  double lastDrawn_ = -1.0;
  std::size_t lineLength_ = 0;
};

}  // namespace zuv::cli
