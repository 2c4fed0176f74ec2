// A one-line progress bar on standard error, redrawn in place and fitted to the
// terminal's width at every redraw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zuv::cli {

struct Progress {
  std::optional<int> percent;  // 0..100; nothing when the total is not known (a pipe)
  std::uint64_t bytes = 0;     // bytes moved so far
  double seconds = 0.0;        // since the job started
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
  bool drawn_ = false;
};

// The line the bar shows, at most columns - 1 characters wide (the last column would make
// some terminals wrap): the label (shortened from the left when needed), the bar when
// there is a percentage and room for it, the percentage, the bytes and the rate.
std::string ProgressLine(const std::string& label, const Progress& progress, int columns);

}  // namespace zuv::cli
