#include "bbs/status_line.h"

#include "door.h"

namespace bbs {

// No status line until its pages are built.
void show_status_page(Door&, int) {}

}  // namespace bbs
