#pragma once
// RA's language prompts: the caller's .RAL file, chosen through LANGUAGE.RA,
// with built-in English texts for the prompts the door uses.
#include <cstdint>
#include <string>

struct Door;

namespace bbs {

// Reads record k of LANGUAGE.RA (start directory first, then RA's) into
// door.lang.record and opens its .RAL file, which is kept in door.lang.ral_file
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

}  // namespace bbs
