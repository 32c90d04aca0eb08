/*
 * Draws a one-line progress report on stderr from a range, a position and a status text. The
 * reporting methods change that state under mutex_ and call Draw, which must not lock again
 * because std::mutex is not recursive. Clear erases the line and resets shown_, which lets the
 * next report redraw at once.
 */
#include "cli/terminal_progress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/stop_signal.h"
#include "cli/terminal_width.h"
#include "cli/translated.h"

namespace vellumar::cli {
namespace {

// The start of UTF-8 text that fits in columns (wide characters count two).
std::string FitColumns(const std::string& text, int columns) {
  std::string out;
  int used = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the UTF-8 sequence; a stray continuation byte counts as
    // one byte, so the loop still advances.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const int width = lead < 0x80 ? 1 : 2;
    if (used + width > columns || i + length > text.size()) break;
    out.append(text, i, length);
    used += width;
    i += length;
  }
  return out;
}

}  // namespace

TerminalProgress::TerminalProgress(bool quiet) : enabled_(!quiet && ::isatty(STDERR_FILENO) == 1) {}

TerminalProgress::~TerminalProgress() { Clear(); }

void TerminalProgress::BeginRange(uint64_t range, uint64_t) {
  const std::lock_guard lock(mutex_);
  range_ = range;
  position_ = 0;
  Draw(true);
}

void TerminalProgress::Step() {
  const std::lock_guard lock(mutex_);
  ++position_;
  Draw(false);
}

void TerminalProgress::SetPosition(uint64_t position) {
  const std::lock_guard lock(mutex_);
  position_ = position;
  Draw(false);
}

void TerminalProgress::SetStatus(const MessageText& text) {
  const std::lock_guard lock(mutex_);
  status_ = Translated(text);
  Draw(true);
}

bool TerminalProgress::StopRequested() const { return StopSignalled(); }

void TerminalProgress::Clear() {
  const std::lock_guard lock(mutex_);
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

void TerminalProgress::Draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // Unforced reports within 100 ms of the last drawing are skipped while the line is shown. Their
  // position is already stored, so a later drawing catches up.
  if (!force && shown_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  const int columns = TerminalColumns(STDERR_FILENO);
  constexpr int kBar = 30;
  std::string bar;
  if (range_ > 0) {
    const uint64_t done = std::min(position_, range_);
    // Position 50 of 200 gives 50 * 30 / 200 = 7 '#', 23 '.' and 25%. Capping done at the range
    // keeps the count of dots from going negative.
    const int filled = static_cast<int>(done * kBar / range_);
    bar = "[" + std::string(filled, '#') + std::string(kBar - filled, '.') + "] " +
          std::to_string(done * 100 / range_) + "% ";
  } else if (position_ > 0) {
    bar = std::to_string(position_) + " ";
  }
  // One column stays free so that the cursor does not wrap to the next line, where "\r" could no
  // longer reach the start of this one.
  const int room = columns - 1 - static_cast<int>(bar.size());
  const std::string line = bar + (room > 0 ? FitColumns(status_, room) : std::string());
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace vellumar::cli
