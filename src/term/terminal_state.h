#pragma once

struct TerminalState {};
