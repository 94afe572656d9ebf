// The checks of the records themselves: what the door does with each field.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "check.h"
#include "cp437_text.h"
#include "described_fields.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

constexpr size_t kLabelShown = 60;  // the door keeps 60 characters of a label
constexpr int kScreenColumns = 80, kScreenRows = 25;
constexpr size_t kQuizDrawn = 33;     // the quiz draws from the first 33 records
constexpr size_t kQuestionFits = 99;  // two pieces: 49 and 50 characters in the box
constexpr size_t kQuestionFirstLine = 49;
constexpr int kRowAboveStatus = 23;  // the window's last row while a status page shows
constexpr size_t kAnswerFits = 55;   // after "(n) " at column 11, inside the box
constexpr size_t kJumpListed = 100;

// Changes a-z alone, whatever the locale: CP437 letters above 127 pass through as they are.
char upper_char(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The label without its pipe colour codes, as the bar draws it.
std::string strip_pipe_codes(const std::string& label) {
  // "|15Play" gives "Play". The walk takes the same steps as pipe_codes(), so a change to one
  // needs the same change in the other, or the widths measured here stop agreeing with the
  // messages given there.
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] != '|') {
      out += label[i];
      continue;
    }
    // A "|" with fewer than two characters after it ends the text: "Go|1" gives "Go".
    if (i + 2 >= label.size()) break;
    // Two characters go with the "|" whether they are digits or not; the loop's ++i then steps
    // past the second one.
    i += 2;
  }
  return out;
}

// Whether a drawn label starts in the entry colour, without a colour code.
bool has_plain_visible_label(const MenuConfigRecord& m) {
  // Entries are numbered from 1, so the loop includes entry_count() itself.
  for (int i = 1; i <= entry_count(m); ++i) {
    if (m.slot_column(i) == 0 || m.slot_row(i) == 0) continue;
    std::string label = m.slot_label(i);
    // A code counts only at the very start: "|15Play" is coded, while "Play|15" begins in the
    // entry colour and makes the result true.
    bool coded = label.size() >= 3 && label[0] == '|' && label[1] >= '0' && label[1] <= '9' &&
                 label[2] >= '0' && label[2] <= '9';
    if (!label.empty() && !coded) return true;
  }
  return false;
}

// An optional sign and then at least one digit: "10" and "-5" pass, "", "+" and "10a" do not.
bool is_number_text(const std::string& text) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // all_of() is true for an empty range, so without this line a lone "+" would pass as a number.
  if (i == text.size()) return false;
  return std::all_of(text.begin() + static_cast<long>(i), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Runs the checks over one set of door data and sends what it finds to a Findings. The current
// record and entry are kept in record_ and entry_, which add() copies into each finding, so a
// check must set them before it reports.
class Checker {
 public:
  // Keeps references and copies nothing: the data, the presence flags and the findings must
  // outlive the checker.
  Checker(const DoorData& data, const FilesPresent& present, Findings& out)
      : data_(data), present_(present), out_(out) {}

  // The name maps must be filled before the checks run: menu() and animation() read them with
  // at(), which throws for a name that was not entered, and animated() looks for the menu's name
  // among the animations.
  void run() {
    // The first record of each name, so that no check compares every pair.
    for (size_t i = 0; i < data_.menus.size(); ++i)
      first_menu_.try_emplace(data_.menus[i].menu_name(), i);
    // try_emplace() leaves a name that is already there alone, so a second record of one name does
    // not replace the index of the first.
    for (size_t i = 0; i < data_.animations.size(); ++i)
      first_animation_.try_emplace(data_.animations[i].menu_name(), i);
    for (size_t i = 0; i < data_.menus.size(); ++i) menu(i);
    for (size_t i = 0; i < data_.animations.size(); ++i) animation(i);
    jump_menus();
    questions();
    damaged_lengths();
  }

 private:
  // The finding starts as not fatal; fatal_last() can raise it afterwards.
  void add(const char* file, std::string where, std::string message) {
    out_.add({file, std::move(where), std::move(message), record_, false, entry_});
  }

  // Call it straight after an add() for the menu file, as it marks whatever was listed last. Once
  // the limit has left a menu finding unlisted, back() is an older finding, which must not be
  // marked in its place.
  void fatal_last() {
    if (!out_.listed.empty() && out_.unlisted[kMenuFile] == 0) out_.listed.back().fatal = true;
  }

  // The prefix in what tells a menu's two colour pairs apart ("bar_", "entry_") and is empty for
  // an animation. The masks show what is left of a number: foreground 20 is reported as colour 4,
  // background 9 as 1.
  void colour_ranges(const char* file, const std::string& where, const char* what, int fg, int bg) {
    if (fg > 15)
      add(file, where,
          std::string(what) + "foreground is " + std::to_string(fg) +
              ": colours are 0-15; the door " + "draws colour " + std::to_string(fg & 15) +
              ", blinking");
    if (bg > 7)
      add(file, where,
          std::string(what) + "background is " + std::to_string(bg) +
              ": backgrounds are 0-7; the door uses " + std::to_string(bg & 7));
  }

  void menu(size_t index) {
    const MenuConfigRecord& m = data_.menus[index];
    // Records are counted from 1 in findings, as 0 stands for the file as a whole.
    record_ = index + 1;
    std::string where = menu_where(m, index);
    std::string name = m.menu_name();
    // One message at most about the form of a name. The control character is tested before the
    // case, since upper case would not make such a name match either.
    if (name.empty()) {
      add(kMenuFile, where, "has no menu name: it never matches an RA menu");
    } else if (has_control_char(name)) {
      add(kMenuFile, where,
          "menu name has a control character: it is no RA menu name and never matches one");
    } else if (has_lower_case(name)) {
      std::string up = name;
      std::transform(up.begin(), up.end(), up.begin(), upper_char);
      add(kMenuFile, where,
          "menu name " + quoted_display(name) + " is not in upper case: the door looks for " +
              quoted_display(up) + " and never finds this record");
    }
    // Records 2 and 5 both named "MAIN" give first = 1 for index 4, and the message names record
    // 2. Nameless records are left out, having had their own message above.
    if (size_t first = first_menu_.at(name); !name.empty() && first < index)
      add(kMenuFile, where,
          "has the same name as record " + std::to_string(first + 1) +
              ": only the first record of a name is ever used");
    if (m.screen_file().empty())
      add(kMenuFile, where,
          "has no screen file: the door ends with \" ANSI FILE NOT FOUND!!!!!! \"");
    colour_ranges(kMenuFile, where, "bar_", m.bar_foreground(), m.bar_background());
    colour_ranges(kMenuFile, where, "entry_", m.entry_foreground(), m.entry_background());
    // Compared after masking, as the colours end up on the screen: foreground 17 and background 9
    // both come to 1 and count as the same.
    if ((m.bar_foreground() & 15) == (m.bar_background() & 7))
      add(kMenuFile, where,
          "the bar's foreground and background are the same colour: the highlighted label cannot "
          "be read");
    // Equal colours hurt only labels drawn in them. When each visible label with text opens with
    // its own colour code there is nothing to report.
    if ((m.entry_foreground() & 15) == (m.entry_background() & 7) && has_plain_visible_label(m))
      add(kMenuFile, where,
          "the entries' foreground and background are the same colour: labels that do not start "
          "with a colour code cannot be seen");
    animated(m, where);
    entries(m, where);
  }

  // The cases run from the value itself to the missing file, the empty file and the missing
  // record. Each one returns, so a menu gets at most one of these findings.
  void animated(const MenuConfigRecord& m, const std::string& where) {
    uint8_t animated = m.animated();
    if (animated > 1) {
      add(kMenuFile, where,
          "animated is " + std::to_string(animated) +
              ": only 0 (a plain bar) and 1 (an animated bar) are valid; any other value draws "
              "a still bar, as 0 does");
      return;
    }
    if (animated == 0) return;
    if (!present_.animations) {
      add(kMenuFile, where,
          "is animated, but there is no ANIMATE.DAT: the bar becomes the wave, drawn black on "
          "black");
      return;
    }
    if (data_.animations.empty()) {
      add(kMenuFile, where,
          "is animated, but ANIMATE.DAT holds no record: the bar becomes scrolling text with every "
          "setting 0");
      return;
    }
    // Any record of the menu's name will do here; animation() reports the duplicates.
    if (first_animation_.count(m.menu_name())) return;
    // back() needs a record to be there, which the test for an empty list above has made sure of.
    add(kMenuFile, where,
        "is animated, but ANIMATE.DAT has no record for it: it takes the style of the file's last "
        "record (" +
            quoted_display(data_.animations.back().menu_name()) + ")");
  }

  // Hidden entries still have their hot key checked, since the key reaches them; position and
  // label are checked for visible ones alone.
  void entries(const MenuConfigRecord& m, const std::string& where) {
    int n = entry_count(m);
    if (n == 0) {
      add(kMenuFile, where, "has no entries");
      return;
    }
    bool any_visible = false;
    for (int i = 1; i <= n; ++i) {
      std::string at =
          where + ", entry " + std::to_string(i) + " (key " + key_text(m.slot_key(i)) + ")";
      // Set before hot_key() and place(), so that their findings carry the entry's number and
      // run_compile() can look up its line in the description.
      entry_ = i;
      hot_key(m, i, at);
      if (m.slot_column(i) == 0 || m.slot_row(i) == 0) continue;  // hidden: reached by its key only
      any_visible = true;
      place(m, i, at);
    }
    // Back to 0, so that the next finding and those of later records and files belong to no entry.
    entry_ = 0;
    if (!any_visible)
      add(kMenuFile, where,
          "no entry is visible (every one has column or row 0): the bar has nowhere to stand");
  }

  void hot_key(const MenuConfigRecord& m, int i, const std::string& at) {
    char key = m.slot_key(i);
    // Looks back at earlier entries and stops at the first match: with the keys "P", "p" and "P",
    // both the second and the third entry name entry 1. Comparing in upper case makes the two
    // letters equal.
    for (int k = 1; k < i; ++k)
      if (upper_char(m.slot_key(k)) == upper_char(key)) {
        add(kMenuFile, at,
            "has the same hot key as entry " + std::to_string(k) +
                " (hot keys are case-blind): the key always chooses entry " + std::to_string(k));
        break;
      }
    // The numbers are control codes: 4 is Ctrl-D and 19 is Ctrl-S, since '@' + 4 is 'D' and '@' +
    // 19 is 'S', as key_text() spells them.
    switch (key) {
      case 4:
        add(kMenuFile, at, "Ctrl-D opens the music menu before it is taken as this entry's key");
        break;
      case 9:
        // Tab is taken from the entry only when there is a jump menu file to open.
        if (present_.jump_menus)
          add(kMenuFile, at, "Tab opens the jump menu before it is taken as this entry's key");
        break;
      case 13:
        add(kMenuFile, at, "the key is Enter: Enter chooses this entry, never the highlighted one");
        break;
      case 19:
        add(kMenuFile, at,
            "Ctrl-S shows the callers online before it is taken as this entry's key");
        break;
      case 27:
        add(kMenuFile, at,
            "the key is Esc: the door takes Esc as the escape key or the start of a cursor key, "
            "never as this entry");
        break;
      case '[':
        add(kMenuFile, at,
            "the key is \"[\": after a cursor key of an ANSI terminal the door may take it for Up "
            "or "
            "Down");
        break;
      default:
        break;
    }
  }

  // Called for visible entries only, so neither column nor row is 0 here. The overlap test below
  // relies on that when it compares rows.
  void place(const MenuConfigRecord& m, int i, const std::string& at) {
    int column = m.slot_column(i), row = m.slot_row(i);
    if (column < 1 || column > kScreenColumns)
      add(kMenuFile, at, "column " + std::to_string(column) + " is off the screen (1-80)");
    // A column off the screen stays a warning. A row off the screen is made fatal, and
    // run_compile() then writes nothing.
    if (row < 1 || row > kScreenRows) {
      add(kMenuFile, at, "row " + std::to_string(row) + " is off the screen (1-25)");
      fatal_last();  // drawn there, it would scroll the caller's screen
    }
    std::string label = m.slot_label(i);
    if (label.size() > kLabelShown)
      add(kMenuFile, at,
          "label is " + std::to_string(label.size()) +
              " characters: the door draws only the first 60 (colour codes count)");
    // Cut first and strip the codes afterwards, because codes use up the 60 characters: a label of
    // 62 that opens with "|15" keeps 60 and shows 57.
    std::string kept = label.substr(0, kLabelShown);
    // The cut can split a colour code. With "|" at character 59 and its second digit at 61, the
    // digit is lost and the label is reported as ending in a broken code.
    pipe_codes(kept, at);
    // Width in screen columns, without the codes. A label at column 75 with width 8 ends at 75 + 8
    // - 1 = 82 and is reported; a column that is itself off the screen is not reported a second
    // time for its label.
    size_t width = strip_pipe_codes(kept).size();
    if (width == 0)
      add(kMenuFile, at, "has an empty label: the bar on it cannot be seen");
    else if (column >= 1 && column <= kScreenColumns &&
             column + static_cast<int>(width) - 1 > kScreenColumns)
      add(kMenuFile, at,
          "label runs past column 80 (it would end at column " +
              std::to_string(column + static_cast<int>(width) - 1) + ")");
    // Labels drawn over each other on one row.
    for (int k = 1; k < i; ++k) {
      // Hidden entries cannot overlap: column 0 is tested here, and row 0 cannot equal the row of
      // a visible entry.
      if (m.slot_column(k) == 0 || m.slot_row(k) != row) continue;
      // An empty label counts as one column wide, so two entries placed on the same spot are still
      // found.
      int k_width = std::max<int>(
          1, static_cast<int>(strip_pipe_codes(m.slot_label(k).substr(0, kLabelShown)).size()));
      int k_start = m.slot_column(k), k_end = k_start + k_width - 1;
      int end = column + std::max<int>(1, static_cast<int>(width)) - 1;
      // Both ends are inclusive. An entry at column 10 with width 5 covers 10 to 14: one starting
      // at 14 overlaps it, one starting at 15 does not.
      if (column <= k_end && k_start <= end) {
        add(kMenuFile, at,
            "overlaps entry " + std::to_string(k) + " (key " + key_text(m.slot_key(k)) +
                ") on row " + std::to_string(row));
        // One overlap is enough for an entry; further ones on the row are not listed.
        break;
      }
    }
  }

  void pipe_codes(const std::string& label, const std::string& at) {
    for (size_t i = 0; i < label.size(); ++i) {
      if (label[i] != '|') continue;
      // Same test as in strip_pipe_codes(): fewer than two characters follow, and nothing after
      // this point is drawn, so the walk ends.
      if (i + 2 >= label.size()) {
        add(kMenuFile, at,
            "label ends in a \"|\" without two digits after it: drawing stops at the \"|\"");
        return;
      }
      char a = label[i + 1], b = label[i + 2];
      if (a < '0' || a > '9' || b < '0' || b > '9')
        add(kMenuFile, at,
            quoted_display(label.substr(i, 3)) +
                " in the label is not a colour code (\"|\" and two digits): the three characters "
                "are "
                "not drawn");
      // Moves on past the whole group, valid or not. In "||15" the group is "||1", which is
      // reported, and the "5" after it is ordinary text.
      i += 2;
    }
  }

  void animation(size_t index) {
    const AnimationRecord& a = data_.animations[index];
    record_ = index + 1;
    std::string name = a.menu_name();
    std::string where =
        "record " + std::to_string(index + 1) + " (menu " + quoted_display(name) + ")";
    // The last record also serves animated menus that have no record of their own, so it is not
    // reported as unused when its name matches no menu.
    bool last = index + 1 == data_.animations.size();
    bool known = first_menu_.count(name) > 0;
    if (has_lower_case(name))
      add(kAnimationFile, where,
          "menu name is not in upper case: it never matches a menu the door can serve" +
              std::string(last ? " (as the last record it still stands in for menus without one)"
                               : ""));
    else if (!known && !last)
      add(kAnimationFile, where, "TAVISEL.DAT has no menu of this name: the record is never used");
    // Unlike in menu(), an empty name counts too: a second nameless record is reported as a
    // duplicate.
    if (size_t first = first_animation_.at(name); first < index)
      add(kAnimationFile, where,
          "record " + std::to_string(first + 1) +
              " is for the same menu: only the first record of a name is ever used");
    int style = a.bar_style();
    // Nothing more is checked for an unknown style, since no animation uses the record's colours,
    // area or text.
    if (style > 3) {
      add(kAnimationFile, where,
          "style " + std::to_string(style) +
              " is not a bar style (0-3): no animation runs, the door draws a still bar");
      return;
    }
    // Styles 0 to 2 (scrolling text, wave, pulse) use the record's colours; style 3 shows an
    // animation file, so its colours are not judged.
    if (style <= 2) {
      // Only the low byte is judged: a value of 263 counts as 7.
      int fg = a.foreground() & 0xFF, bg = a.background() & 0xFF;
      colour_ranges(kAnimationFile, where, "", fg, bg);
      if ((fg & 15) == (bg & 7))
        add(kAnimationFile, where,
            "foreground and background are the same colour: the moving text cannot be seen");
    }
    if (style == 0) {
      area(where, a, true);
      if (a.text_line(1).empty())
        add(kAnimationFile, where, "scrolling text without text lines: only a blank moves");
      for (int i = 2; i <= AnimationRecord::kTextLines; ++i)
        if (!a.text_line(i).empty() && a.text_line(i - 1).empty()) {
          add(kAnimationFile, where,
              "line " + std::to_string(i) + " follows an empty line and is never shown");
          break;
        }
    }
    if (style == 3) {
      area(where, a, false);
      if (a.animation_file().empty())
        add(kAnimationFile, where,
            "ansi file style without an animation file: every frame is empty");
    }
  }

  // with_end is true for scrolling text, which runs from start to end column. The ansi file style
  // passes false, so its end column is neither checked nor mentioned.
  void area(const std::string& where, const AnimationRecord& a, bool with_end) {
    int start = a.start_column(), end = a.end_column(), row = a.row() & 0xFF;
    if (start < 1 || start > kScreenColumns)
      add(kAnimationFile, where,
          "start_column " + std::to_string(start) + " is off the screen (1-80)");
    if (with_end && (end < 1 || end > kScreenColumns))
      add(kAnimationFile, where, "end_column " + std::to_string(end) + " is off the screen (1-80)");
    if (with_end && end < start)
      add(kAnimationFile, where,
          "end_column " + std::to_string(end) + " lies left of start_column " +
              std::to_string(start));
    if (row < 1 || row > kScreenRows)
      add(kAnimationFile, where, "row " + std::to_string(row) + " is off the screen (1-25)");
    // Each frame writes up to end_column: column 80 of the window's last row
    // scrolls the screen.
    if (with_end && end == kScreenColumns && (row == kScreenRows || row == kRowAboveStatus))
      add(kAnimationFile, where,
          "the scrolling text reaches column 80 on row " + std::to_string(row) +
              (row == kScreenRows ? ", the screen's last row"
                                  : ", the last row above the sysop's status line") +
              ": every frame scrolls the screen" +
              (row == kScreenRows ? "" : " while the status line is shown") +
              "; end the area at column 79 or move it to another row");
  }

  void jump_menus() {
    const auto& jumps = data_.jump_menus;
    // 0 makes the next two findings belong to the whole file; the loop then sets the number of
    // each record.
    record_ = 0;
    // A missing file is no fault: the message needs a file that is there and holds nothing.
    if (present_.jump_menus && jumps.empty())
      add(kJumpMenuFile, "", "holds no menus: Tab opens an empty jump menu");
    if (jumps.size() > kJumpListed)
      add(kJumpMenuFile, "",
          "holds " + std::to_string(jumps.size()) +
              " menus; the jump menu lists at most 100, the rest are left out");
    // Records after the hundredth are checked as well, although the jump menu does not list them.
    for (size_t i = 0; i < jumps.size(); ++i) {
      const JumpMenuRecord& j = jumps[i];
      record_ = i + 1;
      std::string where =
          "record " + std::to_string(i + 1) + " (menu " + quoted_display(j.menu_name()) + ")";
      if (j.menu_name().empty())
        add(kJumpMenuFile, where, "has no menu name: a jump to it goes nowhere");
      if (j.description().empty())
        add(kJumpMenuFile, where, "has no description: its line in the list is empty");
      std::string security = j.security();
      // An empty security field is accepted without a word; text such as "10a" is reported.
      if (!security.empty() && !is_number_text(security))
        add(kJumpMenuFile, where,
            "security " + quoted_display(security) +
                " is not a number: it counts as 0 and lets every caller in");
    }
  }

  void questions() {
    const auto& qs = data_.questions;
    record_ = 0;
    // The quiz draws among the questions there are (the first 33 at most).
    if (present_.questions && qs.empty())
      add(kQuizFile, "", "holds no questions: Alt-P only says \"POPQUIZ.DAT wasnt found!\"");
    // With 40 questions the message reads "34 to 40". Those questions still go through the loop
    // below.
    if (qs.size() > kQuizDrawn)
      add(kQuizFile, "",
          "questions 34 to " + std::to_string(qs.size()) +
              " are never asked: the quiz draws from the first 33");
    for (size_t i = 0; i < qs.size(); ++i) {
      const QuizRecord& q = qs[i];
      record_ = i + 1;
      std::string where = "question " + std::to_string(i + 1);
      int right = q.right_answer();
      if (right < 1 || right > 4)
        add(kQuizFile, where,
            "right_answer is " + std::to_string(right) +
                ": it must be 1-4; every answer counts as wrong and the caller is hung up");
      if (q.question().empty()) add(kQuizFile, where, "has no question");
      if (q.question().size() > kQuestionFits)
        add(kQuizFile, where,
            "question is " + std::to_string(q.question().size()) +
                " characters: what follows the 99th runs past the quiz box");
      // Independent of the length test above: a question of 60 characters fits the box and can
      // still be split inside a word.
      cut_word(q.question(), where);
      for (int k = 1; k <= 4; ++k)
        if (q.answer(k).size() > kAnswerFits)
          add(kQuizFile, where,
              "answer " + std::to_string(k) + " is " + std::to_string(q.answer(k).size()) +
                  " characters: what follows the 55th runs past the quiz box");
    }
  }

  // The box shows a question in two lines, characters 1-49 and 50 on.
  void cut_word(const std::string& question, const std::string& where) {
    if (question.size() <= kQuestionFirstLine) return;
    // Counted from 0: index 48 is character 49, the last on the first line, and index 49 is
    // character 50. A blank at either one means the break falls between words.
    const char last = question[kQuestionFirstLine - 1], next = question[kQuestionFirstLine];
    if (last == ' ' || next == ' ') return;
    // Finds the whole word around the break. An eight-letter word at characters 46 to 53, say
    // "elephant", is shown as "elep" / "hant". Without a blank before it the word starts at 0.
    size_t start = question.find_last_of(' ', kQuestionFirstLine - 1);
    start = start == std::string::npos ? 0 : start + 1;
    // find() gives npos, the largest size_t, when no blank follows; min() turns that into the end
    // of the question.
    const size_t end = std::min(question.find(' ', kQuestionFirstLine), question.size());
    add(kQuizFile, where,
        "the question's first line (49 characters) ends inside a word: " +
            quoted_display(question.substr(start, kQuestionFirstLine - start)) + " / " +
            quoted_display(question.substr(kQuestionFirstLine, end - kQuestionFirstLine)) +
            " are shown on two lines; put a blank at character 49 or 50");
  }

  // Length bytes over their string's limit: the door reads the limit only.
  void damaged_lengths() {
    // Generic, so that one loop serves all four record types. damaged_bytes() gives offsets into
    // the raw record, and the byte at each is the length shown in the message.
    auto look = [&](const char* file, const auto& records) {
      for (size_t i = 0; i < records.size(); ++i) {
        record_ = i + 1;
        for (size_t off : damaged_bytes(records[i].bytes, described_fields(records[i])))
          add(file, "record " + std::to_string(i + 1),
              "the text at offset " + std::to_string(off) + " has length byte " +
                  std::to_string(records[i].bytes[off]) +
                  ", over its field's limit; the door reads " +
                  "only as many characters as the field holds");
      }
    };
    look(kMenuFile, data_.menus);
    look(kAnimationFile, data_.animations);
    look(kJumpMenuFile, data_.jump_menus);
    look(kQuizFile, data_.questions);
  }

  const DoorData& data_;
  const FilesPresent& present_;
  Findings& out_;
  // The record being checked, counted from 1; 0 for a finding about a whole file.
  size_t record_ = 0;
  // The menu entry being checked, counted from 1; 0 outside the loop in entries().
  int entry_ = 0;
  // Each name with the index, counted from 0, of the first record that has it.
  std::unordered_map<std::string, size_t> first_menu_, first_animation_;
};

}  // namespace FILE_LOCAL
}  // namespace

std::string Finding::text() const {
  return file + ": " + (where.empty() ? "" : where + ": ") + message;
}

// Counts a file as present when the data has records for it. Findings about a file that is there
// but empty therefore cannot arise from a description. The values are given by position and must
// stay in the order of the struct's members.
FilesPresent files_written_for(const DoorData& data) {
  return {!data.animations.empty(), !data.jump_menus.empty(), !data.questions.empty()};
}

std::string menu_where(const MenuConfigRecord& menu, size_t index) {
  return "menu " + quoted_display(menu.menu_name()) + " (record " + std::to_string(index + 1) + ")";
}

// Named keys come first, so 9 reads "Tab" and not "Ctrl-I"; the other codes below 32 become Ctrl
// and a letter, 4 giving "Ctrl-D".
std::string key_text(char key) {
  // Where char is signed, a CP437 character above 127 would be negative and pass for a control
  // code below.
  auto b = static_cast<unsigned char>(key);
  switch (b) {
    case 0:
      return "none";
    case 9:
      return "Tab";
    case 13:
      return "Enter";
    case 27:
      return "Esc";
    case ' ':
      return "Space";
    default:
      break;
  }
  if (b < 32) return "Ctrl-" + std::string(1, static_cast<char>('@' + b));
  return cp437_to_display(std::string(1, key));
}

// The count goes up for unlisted findings too. With a limit of 2, the first two of a file see 0
// and 1 and are listed; the third sees 2 and is only counted. Each file has its own count, so one
// damaged file does not crowd out the others.
void Findings::add(Finding finding) {
  if (listed_per_file[finding.file]++ >= limit) {
    ++unlisted[finding.file];
    return;
  }
  listed.push_back(std::move(finding));
}

size_t Findings::total() const {
  size_t n = listed.size();
  for (const auto& [file, count] : unlisted) n += count;
  return n;
}

void check_records(const DoorData& data, const FilesPresent& present, Findings& out) {
  FILE_LOCAL::Checker(data, present, out).run();
}

// Lists everything: with a smaller limit a fatal finding could go unlisted, and run_compile()
// looks for fatal ones in this list.
std::vector<Finding> check_records(const DoorData& data, const FilesPresent& present) {
  Findings out;
  out.limit = SIZE_MAX;
  check_records(data, present, out);
  // A member of a local is not moved by itself on return, so std::move() saves a copy of the list.
  return std::move(out.listed);
}

}  // namespace setup
