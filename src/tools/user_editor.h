#pragma once
// The sysop's user editor (Alt-E): the caller's data in a full-screen form on
// the local screen only, edited in the caller record that goes back to RA.
struct Door;

namespace tools {

// The Alt-E handler. Does nothing while a sysop function owns the screen.
void edit_user(Door& door);

// Puts edit_user on Alt-E.
void install_user_editor_hot_key(Door& door);

}  // namespace tools
