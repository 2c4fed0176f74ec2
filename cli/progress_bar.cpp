/*
 * Formats a job's progress as one text line and keeps rewriting that line on standard error with a
 * carriage return and an erase sequence. Show limits how often this happens and Finish does not;
 * both go through Draw, which asks for the terminal width and lets ProgressLine fit label, bar and
 * figures into it. The drawn_ flag records whether an unfinished line is on screen, so that Clear
 * erases only such a line.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/tool/terminal.h"

namespace zuv::cli {
namespace {

// In seconds of Progress::seconds, not of a clock read here.
constexpr double kRedrawInterval = 0.1;
constexpr int kDefaultColumns = 80;
constexpr std::size_t kShortestBar = 10;
constexpr std::size_t kLongestBar = 40;
// Moves to the start of the line and, after the text, blanks the rest of it.
constexpr const char* kLineStart = "\r";
constexpr const char* kClearToEnd = "\033[K";

// Divides by 1024 until the value is below 1024 or the units run out: 1536 gives "1.5 KiB", and
// sizes past the last unit stay in TiB.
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

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Characters of UTF-8 text (a file name may hold any).
std::size_t Width(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The last characters of text, at most width of them, with "..." in front when some had
// to go.
std::string LastCharacters(const std::string& text, std::size_t width) {
  if (Width(text) <= width) return text;
  // No room for the dots and a character, so dots alone fill the width; width 0 gives an empty
  // string.
  if (width <= 3) return std::string(width, '.');
  std::size_t start = text.size();
  // Only a byte that begins a character counts, so the cut never lands inside one. A width of 10
  // keeps 7 characters after the dots.
  for (std::size_t kept = 0; kept < width - 3 && start > 0;) {
    --start;
    if (!IsContinuationByte(text[start])) ++kept;
  }
  return "..." + text.substr(start);
}

std::string FirstCharacters(const std::string& text, std::size_t width) {
  std::size_t end = 0;
  for (std::size_t kept = 0; end < text.size(); ++end) {
    // Stops at the first byte of the character after the last one kept, so that one keeps all its
    // bytes.
    if (!IsContinuationByte(text[end]) && kept++ == width) break;
  }
  return text.substr(0, end);
}

std::string Statistics(const Progress& progress) {
  // No time has passed at the first report, so the rate is 0 instead of a division by zero.
  const double rate = progress.seconds > 0.0 ? static_cast<double>(progress.bytes) / progress.seconds : 0.0;
  char text[96];
  const std::string size = ReadableSize(static_cast<double>(progress.bytes));
  const std::string perSecond = ReadableSize(rate) + "/s";
  if (progress.percent) {
    std::snprintf(text, sizeof text, "%3d%%  %s  %s", std::clamp(*progress.percent, 0, 100), size.c_str(),
                  perSecond.c_str());
  } else {
    std::snprintf(text, sizeof text, "%s  %s", size.c_str(), perSecond.c_str());
  }
  return text;
}

}  // namespace

std::string ProgressLine(const std::string& label, const Progress& progress, int columns) {
  const std::size_t room = static_cast<std::size_t>(std::max(columns - 1, 1));
  const std::string statistics = Statistics(progress);
  // The bar's brackets and the blanks around it: "LABEL [###   ] STATISTICS".
  const std::size_t barFrame = progress.percent ? 4 : 1;
  // The shortest bar is set aside before the label gets its share, so a long label is cut rather
  // than the bar dropped. With 80 columns and 24 characters of statistics, 79 - (24 + 4 + 10)
  // leaves the label 41.
  const std::size_t fixed = statistics.size() + barFrame + (progress.percent ? kShortestBar : 0);
  const std::string shownLabel = LastCharacters(label, room > fixed ? room - fixed : 0);
  std::string line = shownLabel;
  if (progress.percent) {
    const std::size_t used = Width(shownLabel) + barFrame + statistics.size();
    const std::size_t barWidth = room > used ? std::min(room - used, kLongestBar) : 0;
    if (barWidth >= kShortestBar) {
      // Rounds down, so a bar of 40 shows 39 marks at 99% and is full only at 100%.
      const std::size_t filled = barWidth * static_cast<std::size_t>(std::clamp(*progress.percent, 0, 100)) / 100;
      line += " [" + std::string(filled, '#') + std::string(barWidth - filled, ' ') + "]";
    }
  }
  line += " " + statistics;
  // On a terminal too narrow even for the numbers, the end of the line goes.
  if (Width(line) > room) line = FirstCharacters(line, room);
  return line;
}

ProgressBar::ProgressBar(bool visible, std::string label) : visible_(visible), label_(std::move(label)) {}

void ProgressBar::Show(const Progress& progress) {
  // The negative start value of lastDrawn_ lets the first call draw at once.
  if (!visible_ || (lastDrawn_ >= 0.0 && progress.seconds - lastDrawn_ < kRedrawInterval)) return;
  lastDrawn_ = progress.seconds;
  Draw(progress);
}

void ProgressBar::Finish(const Progress& progress) {
  if (!visible_) return;
  Draw(progress);
  std::fputc('\n', stderr);
  // The finished line stays on screen: a later Clear finds nothing to erase.
  drawn_ = false;
}

void ProgressBar::Clear() {
  if (!visible_ || !drawn_) return;
  std::fprintf(stderr, "%s%s", kLineStart, kClearToEnd);
  std::fflush(stderr);
  drawn_ = false;
}

void ProgressBar::Draw(const Progress& progress) {
  const int columns = platform::TerminalColumns(platform::StandardStream::Error).value_or(kDefaultColumns);
  std::fprintf(stderr, "%s%s%s", kLineStart, ProgressLine(label_, progress, columns).c_str(), kClearToEnd);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace zuv::cli
