#pragma once
// The sysop status line and its ten pages.

struct Door;

namespace bbs {

// 1-10 shows page n unless it is shown already; 11-20 redraws page n - 10.
void show_status_page(Door& door, int n);

}  // namespace bbs
