#pragma once
// play's server: the demo BBS on a loopback port, one remote call per
// connection on its own node, with the socket as the caller's line.
#include <ostream>
#include <string>

namespace setup {

struct DemoLayout;

// Serves callers on 127.0.0.1:port (0: any free port) until a stop signal;
// what happens goes to out, failures to err; tool is this tool as started, for
// the commands it prints. An exit code of tavisel-setup.
int serve(const DemoLayout& layout, const std::string& program, int port,
          const std::string& charset, const std::string& tool, std::ostream& out,
          std::ostream& err);

}  // namespace setup
