#include "bbs/shared_files.h"

#include <algorithm>

#include "door.h"

namespace bbs {
namespace {
namespace FILE_LOCAL {

// Locks give no wake-up of their own; a holder keeps one for a few writes.
constexpr int kRetryMs = 20;

}  // namespace FILE_LOCAL
}  // namespace

platform::OpenResult open_when_free(Door& door, std::string_view path, platform::Access access,
                                    platform::Share share, int max_ms, bool create) {
  const uint64_t start = door.dev.clock ? door.dev.clock->monotonic_ms() : 0;
  for (;;) {
    platform::OpenResult open =
        create ? door.fs.open_or_create(path, share) : door.fs.open(path, access, share);
    if (open || open.error != platform::kDosSharingViolation) return open;
    if (!door.dev.clock || !door.dev.waiter) return open;
    const uint64_t waited = door.dev.clock->monotonic_ms() - start;
    if (waited >= static_cast<uint64_t>(max_ms)) return open;
    // Neither the caller's keys nor the sysop's may cut this sleep short:
    // the call goes on once the file is free or the time is up.
    door.fs.release_listings();  // time passes: what others change must show
    door.dev.waiter->watch(nullptr, nullptr);
    door.dev.waiter->wait(
        static_cast<int>(std::min<uint64_t>(FILE_LOCAL::kRetryMs, max_ms - waited)));
  }
}

}  // namespace bbs
