#pragma once
// Telnet framing of the caller's byte stream: commands and option talk taken
// out of the input in any split across reads, answers produced, data bytes
// 255 doubled on the way out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250,
                  kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24;
// TERMINAL-TYPE subnegotiation commands.
constexpr uint8_t kTerminalTypeIs = 0, kTerminalTypeSend = 1;
}  // namespace telnet

// True for the terminal types of terminals that expect UTF-8 (xterm and its
// kin); BBS terminals (ANSI, ANSI-BBS, SyncTERM, ...) and unknown types expect
// code page 437.
bool terminal_type_speaks_utf8(std::string_view name);

class TelnetFraming {
 public:
  // Subnegotiations longer than this are cut; the rest is skipped up to IAC SE.
  static constexpr size_t kMaxSubnegotiation = 64;

  // Appends the opening negotiation: we echo and suppress go-ahead, and ask the
  // caller to suppress go-ahead.
  void begin(std::string& reply);

  // Asks for the caller's terminal type: DO TERMINAL-TYPE and, at once, the
  // SEND, so that a caller whose client agreed in an earlier run on the same
  // connection still answers.
  void ask_terminal_type(std::string& reply);
  // The caller answered (terminal_type() holds the name) or refused.
  bool terminal_type_settled() const { return terminal_type_answered_ || terminal_type_refused_; }
  // The first name the caller gave, upper-cased, printable ASCII only.
  const std::string& terminal_type() const { return terminal_type_; }

  // Takes bytes from the caller; appends the data bytes to data and any
  // answers the caller's negotiation needs to reply.
  void decode(std::string_view in, std::string& data, std::string& reply);

  // Appends one data byte for the caller, doubling 255.
  static void encode(uint8_t byte, std::string& out) {
    out.push_back(static_cast<char>(byte));
    if (byte == telnet::kIac) out.push_back(static_cast<char>(byte));
  }

  // Whether an option is on at our end or at the caller's.
  bool local_enabled(uint8_t option) const { return us_[option].on; }
  bool remote_enabled(uint8_t option) const { return him_[option].on; }
  // The last subnegotiation, as far as it was kept.
  std::string_view last_subnegotiation() const {
    return std::string_view(reinterpret_cast<const char*>(sb_.data()), sb_length_);
  }

 private:
  enum class State { data, iac, option, sb, sb_data, sb_iac };
  struct Side {
    bool on = false;
    bool asked = false;    // we sent a request and wait for the answer
    bool refused = false;  // we refused it and said so; not said again
  };

  void on_data(uint8_t byte, std::string& data);
  void on_option(uint8_t verb, uint8_t option, std::string& reply);
  static bool accept_local(uint8_t option);
  bool accept_remote(uint8_t option) const;
  void on_subnegotiation();
  static void put(std::string& reply, uint8_t verb, uint8_t option);

  State state_ = State::data;
  uint8_t verb_ = 0;
  bool after_cr_ = false;
  std::array<Side, 256> us_{}, him_{};
  std::array<uint8_t, kMaxSubnegotiation> sb_{};
  size_t sb_length_ = 0;
  bool sb_overflow_ = false;
  bool terminal_type_wanted_ = false;
  bool terminal_type_answered_ = false;
  bool terminal_type_refused_ = false;
  std::string terminal_type_;
};

}  // namespace platform
