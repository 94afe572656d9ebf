#pragma once
// Messages other nodes leave for this one.
#include <string>
#include <string_view>

struct Door;

namespace bbs {

// Shows and deletes the messages waiting for this node (multi-line systems
// only); run after every clear screen.
void show_node_messages(Door& door);

// One line of a node message file as it goes to standard output: the text is
// literal (backticks doubled, control characters dropped) except for the two
// codes the message format uses, Ctrl-A (wait for Enter) and Ctrl-K "]"
// (a language prompt by number).
std::string node_message_line_text(std::string_view line);

}  // namespace bbs
