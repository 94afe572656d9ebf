#pragma once
// The one table of what terminals send for keys and the PC key each stands
// for: VT sequences (ESC [ and ESC O and their final byte) and single PC
// control bytes, with who takes each as a key: the caller's terminal, the
// sysop's console, or both. Each side keeps its own rules for what goes
// around a sequence (the console's modifiers and reports, the caller's
// plain forms); which sequences are keys, and which keys, is this table's.
#include <cstdint>

namespace platform {

// Who takes a sequence as a key.
enum KeySide : uint8_t {
  kCallerSide = 1,   // the caller's terminal, through the door's key poll
  kConsoleSide = 2,  // the sysop's console, through the key translator
  kBothSides = kCallerSide | kConsoleSide,
};

// How a VT key sequence opens.
enum class KeyIntroducer : uint8_t { csi, ss3 };  // ESC [, ESC O

struct VtKey {
  KeyIntroducer introducer;
  uint8_t final;   // the final byte
  uint8_t number;  // a "~" sequence's one parameter; 0 for the others
  uint8_t key;     // the PC key: an extended key's scan code, else the byte
  bool extended;   // sent as 0 and key
  uint8_t shift;   // BIOS shift bits the sequence itself stands for (rxvt's)
  uint8_t sides;   // KeySide bits
};

struct ControlKey {
  uint8_t byte;
  uint8_t key;
  bool extended;
  uint8_t shift;
  uint8_t sides;
};

// The row for the sequence, when the side takes it as a key; else null.
const VtKey* find_vt_key(KeyIntroducer introducer, uint8_t final, int number, KeySide side);

// The row for a control byte the side takes as a key other than itself; else null.
const ControlKey* find_control_key(uint8_t byte, KeySide side);

// The tables whole, for the tests and the documents.
struct KeyTables {
  const VtKey* vt;
  int vt_count;
  const ControlKey* control;
  int control_count;
};
KeyTables key_tables();

}  // namespace platform
