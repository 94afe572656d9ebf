#pragma once

// State of the sysop status line and the node-file displays beside it.
struct StatusState {
  // Node messages are being shown: a clear screen meanwhile (one that the
  // display itself causes) does not start showing them again.
  bool showing_node_messages = false;
  // Sysop messages and prompts holding the status rows, one inside another
  // (a hot key's prompt during a chat).
  int rows_lent = 0;
};
