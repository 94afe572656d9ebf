#pragma once
// RA's language prompts: the caller's .RAL file, chosen through LANGUAGE.RA,
// with built-in English texts for the prompts the door uses.
#include <cstdint>
#include <string>

struct Door;

namespace bbs {

// Reads record k of LANGUAGE.RA (start directory first, then RA's) into
// door.lang->record and opens its .RAL file, which is kept in door.lang->ral_file
// on success. False when the record or the file is not there.
bool try_language(Door& door, int k);

// Chooses the language file at start-up, falling back to language 1, then to
// ENGLISH.RAL in the current directory, then to the built-in texts only.
// May change the caller record's language.
void load_language(Door& door);

// The text of prompt n (at most 255 characters): from the open .RAL file,
// with its colour as a text code, or else the built-in English text.
std::string prompt_text(Door& door, int n);

// The built-in English text of prompt n; empty when there is none.
std::string builtin_prompt_text(int n);

// Closes the .RAL file; built-in texts from then on.
void close_language(Door& door);

// The numbers of the prompts the door shows.
namespace prompt {
constexpr int kYes = 1, kNo = 2;
constexpr int kAccessSuspended = 37;
constexpr int kMinutes = 40;
constexpr int kDailyLimitExceeded = 64;
constexpr int kTimeRemaining = 65;
constexpr int kInactivityTimeout = 66;
constexpr int kInactivityWarning = 67;
constexpr int kContinue = 68;
constexpr int kChatStart = 69, kChatEnd = 71;
constexpr int kShellStart = 72, kShellEnd = 73;
constexpr int kChooseLine = 98;
constexpr int kNobodyOnLine = 99;
constexpr int kDoNotDisturb = 100;
constexpr int kMessageTo = 102;
constexpr int kAborted = 104;
constexpr int kProcessing = 105;
constexpr int kMessageSent = 106;
constexpr int kOn = 117, kOff = 118;
constexpr int kCallersOnLine = 168;
constexpr int kCallersHeading = 169;
constexpr int kPressEnter = 258;
constexpr int kRunningSysopCommand = 473;
constexpr int kNobody = 489;

// Runs of prompts, one for each value.
constexpr int line_status(int status) { return 170 + status; }  // 0 browsing ... 5
constexpr int weekday(int day) { return 251 + day; }            // 0 Sunday ... 6
constexpr int month(int number) { return 383 + number; }        // 1 January ... 12
constexpr int date_format(int format) { return 476 + format; }  // 1 DD-MM-YY ... 4
constexpr int sex(int value) { return 651 + value; }            // 0 unknown, 1, 2
}  // namespace prompt

}  // namespace bbs
