#include "bbs/node_messages.h"

#include "door.h"

namespace bbs {

// No node messages until the node files are built.
void show_node_messages(Door&) {}

}  // namespace bbs
