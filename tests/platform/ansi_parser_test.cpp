#include "platform/ansi_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {
namespace FILE_LOCAL {

// Writes what the parser handed over as one line of text per result:
// "p:ab" runs of printed bytes, "x:0D" executed controls, "csi:?25;1 l",
// "esc:(B". Parameters of a CSI are listed with ";", intermediates before
// the final.
struct Trace {
  std::string out;

  void separate() {
    if (!out.empty()) out += ' ';
  }
  void print(uint8_t b) {
    if (!last_was_print) {
      separate();
      out += "p:";
    }
    out.push_back(static_cast<char>(b));
    last_was_print = true;
  }
  void execute(uint8_t b) {
    separate();
    char hex[8];
    std::snprintf(hex, sizeof hex, "x:%02X", b);
    out += hex;
    last_was_print = false;
  }
  void csi_dispatch(const platform::AnsiSequence& s) {
    separate();
    out += "csi:";
    if (s.private_leader) out.push_back(static_cast<char>(s.private_leader));
    for (int i = 0; i < s.parameter_count; ++i) {
      if (i) out += ';';
      out += std::to_string(s.parameters[i]);
    }
    out += ' ';
    out += s.intermediate_bytes();
    out.push_back(static_cast<char>(s.final));
    if (s.overflow) out += '!';
    last_was_print = false;
  }
  void esc_dispatch(const platform::AnsiSequence& s) {
    separate();
    out += "esc:";
    out += s.intermediate_bytes();
    out.push_back(static_cast<char>(s.final));
    if (s.overflow) out += '!';
    last_was_print = false;
  }
  bool last_was_print = false;
};

std::string parse(std::string_view input) {
  platform::AnsiParser parser;
  Trace trace;
  for (char c : input) platform::ansi_parse(parser, static_cast<uint8_t>(c), trace);
  return trace.out;
}

// The same through ansi_parse_some, the input cut in two at split.
std::string parse_in_runs(std::string_view input, size_t split) {
  platform::AnsiParser parser;
  Trace trace;
  for (std::string_view piece : {input.substr(0, split), input.substr(split)})
    while (!piece.empty()) piece.remove_prefix(platform::ansi_parse_some(parser, piece, trace));
  return trace.out;
}

struct Case {
  const char* what;
  std::string input;
  std::string trace;
};

TEST(AnsiParser, CutsBytesIntoTextControlsAndSequences) {
  const Case cases[] = {
      {"text and controls",
       "ab\r\n\x01\x07"
       "c",
       "p:ab x:0D x:0A x:01 x:07 p:c"},
      {"code page 437 glyphs are text", "\xB3\xDB\xFE\x7F", "p:\xB3\xDB\xFE\x7F"},
      {"no parameters", "\x1b[m", "csi: m"},
      {"parameters", "\x1b[1;31m", "csi:1;31 m"},
      {"empty parameters count", "\x1b[;5H\x1b[1;m", "csi:0;5 H csi:1;0 m"},
      {"a lone ; is two parameters", "\x1b[;H", "csi:0;0 H"},
      {"over 255 is held at 255", "\x1b[300;00999D", "csi:255;255 D"},
      {"private leader", "\x1b[?25l\x1b[=7h\x1b[>0c", "csi:?25 l csi:=7 h csi:>0 c"},
      {"intermediate", "\x1b[1 q\x1b[!p", "csi:1  q csi: !p"},
      {"leader after a digit is malformed", "\x1b[1?5hX", "p:X"},
      {"colon is malformed", "\x1b[38:5:1mX\x1b[:mY", "p:XY"},
      {"digit after an intermediate is malformed", "\x1b[1 2qZ", "p:Z"},
      {"two-byte escapes",
       "\x1b"
       "7\x1b"
       "8\x1b"
       "c\x1b"
       "5m",
       "esc:7 esc:8 esc:c esc:5 p:m"},
      {"escape with intermediates", "\x1b(B\x1b#8", "esc:(B esc:#8"},
      {"too many intermediates", "\x1b[ !\"q\x1b(()0", "csi:  !q! esc:((0!"},
      {"ESC restarts a sequence", "\x1b[12\x1b[3A", "csi:3 A"},
      {"ESC ESC", "\x1b\x1b[B", "csi: B"},
      {"a control inside a sequence acts", "\x1b[1\r2H", "x:0D csi:12 H"},
      {"CAN and SUB cancel",
       "\x1b[1\x18"
       "A\x1b[\x1a"
       "B",
       "x:18 p:A x:1A p:B"},
      {"DEL inside is ignored", "\x1b[1\x7f;2H", "csi:1;2 H"},
      {"a glyph inside cancels and shows",
       "\x1b[1\xB0"
       "A",
       "p:\xB0"
       "A"},
      {"string escapes are two bytes", "\x1b]0;t\x07", "esc:] p:0;t x:07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.input), c.trace);
    // Runs give what single bytes give, wherever the input is cut.
    for (size_t split = 0; split <= c.input.size(); ++split)
      EXPECT_EQ(parse_in_runs(c.input, split), c.trace) << "cut at " << split;
  }
}

TEST(AnsiParser, ParameterListStopsAtItsCapacityAndSaysSo) {
  std::string input = "\x1b[";
  for (int i = 1; i <= platform::AnsiSequence::kMaxParameters + 3; ++i) input += "7;";
  input += "9m";
  platform::AnsiParser parser;
  platform::AnsiAction last = platform::AnsiAction::none;
  for (char c : input) last = platform::ansi_parse_byte(parser, static_cast<uint8_t>(c));
  ASSERT_EQ(last, platform::AnsiAction::csi_dispatch);
  const platform::AnsiSequence& s = parser.sequence;
  EXPECT_EQ(s.parameter_count, platform::AnsiSequence::kMaxParameters);
  EXPECT_TRUE(s.overflow);
  EXPECT_EQ(s.parameter(platform::AnsiSequence::kMaxParameters - 1), 7);
  EXPECT_EQ(s.parameter(platform::AnsiSequence::kMaxParameters), 0);
  EXPECT_EQ(s.final, 'm');
}

TEST(AnsiParser, NumbersByTheirFirstFiveDigitsBesideTheCappedValue) {
  platform::AnsiParser parser;
  for (char c : std::string_view("\x1b[300;1234567;;007")) platform::ansi_parse_byte(parser, c);
  ASSERT_EQ(platform::ansi_parse_byte(parser, 'D'), platform::AnsiAction::csi_dispatch);
  const platform::AnsiSequence& s = parser.sequence;
  EXPECT_EQ(s.parameter(0), 255);
  EXPECT_EQ(s.five_digit_parameter(0), 300u);
  EXPECT_EQ(s.five_digit_parameter(1), 12345u);
  EXPECT_EQ(s.five_digit_parameter(2), 0u);
  EXPECT_EQ(s.five_digit_parameter(3), 7u);
  EXPECT_EQ(s.five_digit_parameter(4), 0u);  // missing
}

TEST(AnsiParser, DefaultsAndStatesBetweenBytes) {
  platform::AnsiParser parser;
  for (char c : std::string_view("\x1b[0;7")) platform::ansi_parse_byte(parser, c);
  EXPECT_EQ(parser.state, platform::AnsiState::csi_param);
  EXPECT_EQ(platform::ansi_parse_byte(parser, 'H'), platform::AnsiAction::csi_dispatch);
  EXPECT_EQ(parser.state, platform::AnsiState::ground);
  EXPECT_EQ(parser.sequence.parameter_or(0, 1), 1);
  EXPECT_EQ(parser.sequence.parameter_or(1, 1), 7);
  EXPECT_EQ(parser.sequence.parameter_or(2, 1), 1);
  platform::ansi_parse_byte(parser, 27);
  platform::ansi_parser_reset(parser);
  EXPECT_EQ(platform::ansi_parse_byte(parser, '['), platform::AnsiAction::print);
}

// Every field a CSI dispatch hands over, as text.
struct SequenceTrace {
  std::string out;
  void print(uint8_t b) { out += "p" + std::to_string(b) + " "; }
  void execute(uint8_t b) { out += "x" + std::to_string(b) + " "; }
  void csi_dispatch(const platform::AnsiSequence& s) {
    out += "csi[" + std::to_string(s.private_leader) + "]";
    for (int i = 0; i < s.parameter_count; ++i) {
      out += std::to_string(s.parameters[i]);
      if (i < platform::AnsiSequence::kFiveDigitParameters)
        out +=
            "/" + std::to_string(s.five_digit_values[i]) + "/" + std::to_string(s.digit_counts[i]);
      out += ",";
    }
    out += std::string(s.intermediate_bytes()) + static_cast<char>(s.final) +
           (s.overflow ? "!" : "") + " ";
  }
  void esc_dispatch(const platform::AnsiSequence& s) {
    out += "esc" + std::string(s.intermediate_bytes()) + static_cast<char>(s.final) + " ";
  }
};

// Sequences read in runs (where whole ones are taken in one pass) hand over
// exactly what the byte-wise steps do, however the input is cut.
TEST(AnsiParser, RunsAndSingleBytesAgreeOnEveryFieldWhereverTheInputIsCut) {
  std::string many = "\x1b[";
  for (int i = 0; i < platform::AnsiSequence::kMaxParameters + 2; ++i) many += "12;";
  many += "3m";
  const std::string inputs[] = {
      "\x1b[m\x1b[;m\x1b[1;m\x1b[0;1;33;44mAB",
      "\x1b[300;1234567;;007D\x1b[000000001C\x1b[99999;100000H",
      "\x1b[?25l\x1b[1 q\x1b[1:2m\x1b[12\x1b[5A\x1b[3\x9b\x1b[4\x18x\x1b[2\x7f;3H",
      "\x1b[1;31\r\nm\x1b(B\x1b[=5h\x1b[K\x1b" + many,
  };
  for (const std::string& input : inputs) {
    platform::AnsiParser bytewise;
    SequenceTrace want;
    for (char c : input) platform::ansi_parse(bytewise, static_cast<uint8_t>(c), want);
    for (size_t split = 0; split <= input.size(); ++split) {
      platform::AnsiParser parser;
      SequenceTrace got;
      for (std::string_view piece :
           {std::string_view(input).substr(0, split), std::string_view(input).substr(split)})
        while (!piece.empty()) piece.remove_prefix(platform::ansi_parse_some(parser, piece, got));
      ASSERT_EQ(got.out, want.out) << "split at " << split;
    }
  }
}
}  // namespace FILE_LOCAL
}  // namespace
