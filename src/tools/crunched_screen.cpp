#include "tools/crunched_screen.h"

#include <algorithm>

namespace tools {
namespace {
namespace FILE_LOCAL {

using platform::TextScreen;
constexpr size_t kCells = TextScreen::kColumns * TextScreen::kRows;
constexpr uint8_t kBlinkBit = 0x80;

}  // namespace FILE_LOCAL
}  // namespace

CrunchedDecoder::CrunchedDecoder(platform::TextScreen& screen, size_t first_cell)
    : screen_(screen),
      cell_(std::min(first_cell, FILE_LOCAL::kCells)),
      row_start_(std::min(first_cell, FILE_LOCAL::kCells)) {}

void CrunchedDecoder::feed(uint8_t byte) {
  switch (state_) {
    case State::ground:
      state_ = ground(byte);
      break;
    case State::space_count:
      state_ = space_count(byte);
      break;
    case State::run_count:
      state_ = run_count(byte);
      break;
    case State::run_character:
      state_ = run_character(byte);
      break;
  }
}

void CrunchedDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<uint8_t>(c));
}

CrunchedDecoder::State CrunchedDecoder::ground(uint8_t b) {
  using namespace crunch;
  if (b <= kLastForeground) {
    attribute_ = static_cast<uint8_t>((attribute_ & 0xF0) | b);
  } else if (b <= kLastBackground) {
    attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | ((b - kFirstBackground) << 4));
  } else if (b == kNextRow) {
    // Rows below the screen all count as the one past its end.
    row_start_ = std::min(row_start_ + FILE_LOCAL::TextScreen::kColumns, FILE_LOCAL::kCells);
    cell_ = row_start_;
  } else if (b == kSpaces) {
    return State::space_count;
  } else if (b == kRun) {
    return State::run_count;
  } else if (b == kBlink) {
    attribute_ ^= FILE_LOCAL::kBlinkBit;
  } else if (b >= kFirstCharacter) {
    put(b, 1);
  }
  return State::ground;
}

CrunchedDecoder::State CrunchedDecoder::space_count(uint8_t b) {
  put(' ', b + 1);
  return State::ground;
}

CrunchedDecoder::State CrunchedDecoder::run_count(uint8_t b) {
  count_ = b;
  return State::run_character;
}

CrunchedDecoder::State CrunchedDecoder::run_character(uint8_t b) {
  put(b, count_ + 1);
  return State::ground;
}

// Cells run on from the end of one row into the next, as video memory does.
void CrunchedDecoder::put(uint8_t ch, int count) {
  for (int i = 0; i < count; ++i, ++cell_) {
    if (cell_ >= FILE_LOCAL::kCells) continue;
    screen_.put(static_cast<int>(cell_ % FILE_LOCAL::TextScreen::kColumns) + 1,
                static_cast<int>(cell_ / FILE_LOCAL::TextScreen::kColumns) + 1,
                platform::Cell{ch, attribute_});
  }
  // Past the screen the count stops mattering; keep it from growing.
  cell_ = std::min(cell_, FILE_LOCAL::kCells);
}

void draw_crunched(platform::TextScreen& screen, std::string_view image, size_t length, int column,
                   int row) {
  if (length == 0 || column < 1 || row < 1 || column > FILE_LOCAL::TextScreen::kColumns ||
      row > FILE_LOCAL::TextScreen::kRows)
    return;
  CrunchedDecoder decoder(screen, static_cast<size_t>(row - 1) * FILE_LOCAL::TextScreen::kColumns +
                                      static_cast<size_t>(column - 1));
  decoder.feed(image.substr(0, length));
}

std::string crunch_cells(const std::vector<platform::Cell>& cells, int width) {
  using namespace crunch;
  std::string out;
  uint8_t attr = 0;
  auto put = [&out](int b) { out.push_back(static_cast<char>(b)); };
  const size_t w = static_cast<size_t>(std::max(width, 1));
  for (size_t row_at = 0; row_at < cells.size(); row_at += w) {
    if (row_at > 0) put(kNextRow);
    const size_t row_end = std::min(row_at + w, cells.size());
    for (size_t i = row_at; i < row_end;) {
      const platform::Cell c = cells[i];
      if ((c.attr & 0x0F) != (attr & 0x0F)) put(c.attr & 0x0F);
      if ((c.attr & 0x70) != (attr & 0x70)) put(kFirstBackground + ((c.attr & 0x70) >> 4));
      if ((c.attr & FILE_LOCAL::kBlinkBit) != (attr & FILE_LOCAL::kBlinkBit)) put(kBlink);
      attr = c.attr;
      size_t n = 1;
      while (i + n < row_end && n < 256 && cells[i + n] == c) ++n;
      if (c.ch == ' ' && n >= 2) {
        put(kSpaces);
        put(static_cast<int>(n - 1));
      } else if (n >= 4 || c.ch < kFirstCharacter) {
        // A character below 32 would be read as a command: it goes in a run.
        put(kRun);
        put(static_cast<int>(n - 1));
        put(c.ch);
      } else {
        for (size_t k = 0; k < n; ++k) put(c.ch);
      }
      i += n;
    }
  }
  return out;
}

}  // namespace tools
