#pragma once
// Files other nodes hold for a moment (node messages, RA's log): an open that
// another holder's lock refuses is tried again, sleeping on the Waiter, for a
// bounded time.
#include <string_view>

#include "platform/dos_fs.h"

struct Door;

namespace bbs {

// How long a sender waits for another node to let go of a message file.
constexpr int kNodeFileWaitMs = 2000;

// fs.open, or fs.open_or_create when create is set; a sharing refusal is
// tried again until max_ms have passed.
platform::OpenResult open_when_free(Door& door, std::string_view path, platform::Access access,
                                    platform::Share share, int max_ms, bool create = false);

}  // namespace bbs
