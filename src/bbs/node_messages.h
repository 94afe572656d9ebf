#pragma once
// Messages other nodes leave for this one.

struct Door;

namespace bbs {

// Shows and deletes the messages waiting for this node; run after every clear screen.
void show_node_messages(Door& door);

}  // namespace bbs
