#include "progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace zuv::cli {
namespace {

constexpr double kRedrawInterval = 0.1;
constexpr int kBarWidth = 30;

std::string ReadableSize(double bytes) {
  static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  std::size_t unit = 0;
  while (bytes >= 1024.0 && unit + 1 < std::size(units)) {
    bytes /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
  return text;
}

std::string BarLine(const std::string& label, const Progress& progress) {
  const int percent = std::clamp(progress.percent, 0, 100);
  const int filled = percent * kBarWidth / 100;
  const double rate = progress.seconds > 0.0 ? static_cast<double>(progress.bytes) / progress.seconds : 0.0;
  char line[160];
  std::snprintf(line, sizeof line, "%s [%-*s] %3d%%  %s  %s/s", label.c_str(), kBarWidth,
                std::string(static_cast<std::size_t>(filled), '#').c_str(), percent,
                ReadableSize(static_cast<double>(progress.bytes)).c_str(), ReadableSize(rate).c_str());
  return line;
}

}  // namespace

ProgressBar::ProgressBar(bool visible, std::string label) : visible_(visible), label_(std::move(label)) {}

void ProgressBar::Show(const Progress& progress) {
  if (!visible_ || (lastDrawn_ >= 0.0 && progress.seconds - lastDrawn_ < kRedrawInterval)) return;
  lastDrawn_ = progress.seconds;
  Draw(progress);
}

void ProgressBar::Finish(const Progress& progress) {
  if (!visible_) return;
  Draw(progress);
  std::fputc('\n', stderr);
  lineLength_ = 0;
}

void ProgressBar::Clear() {
  if (!visible_ || lineLength_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(lineLength_), "");
  lineLength_ = 0;
}

void ProgressBar::Draw(const Progress& progress) {
  const std::string line = BarLine(label_, progress);
  // Pads with blanks over whatever a longer previous line left.
  const std::size_t padding = lineLength_ > line.size() ? lineLength_ - line.size() : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(padding), "");
  std::fflush(stderr);
  lineLength_ = line.size();
}

}  // namespace zuv::cli
