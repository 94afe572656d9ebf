#include "term/text_codes.h"

#include "door.h"

namespace term {

// Bytes pass unchanged until the code tables are in.
std::string expand_text_code(Door&, uint8_t byte) { return std::string(1, static_cast<char>(byte)); }

}  // namespace term
