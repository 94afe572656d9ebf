#include "bbs/start_up_seams.h"

namespace bbs::seam {

void set_activity_text(Door&, std::string_view) {}

void remove_activity_file(Door&) {}

}  // namespace bbs::seam
