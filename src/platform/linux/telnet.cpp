#include "platform/linux/telnet.h"

#include <initializer_list>

namespace platform {

bool terminal_type_speaks_utf8(std::string_view name) {
  std::string upper;
  for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  auto starts = [&](std::string_view prefix) { return upper.rfind(prefix, 0) == 0; };
  for (std::string_view kin :
       {"XTERM", "RXVT", "URXVT", "SCREEN", "TMUX", "LINUX", "PUTTY", "ALACRITTY", "KITTY", "FOOT",
        "WEZTERM", "GNOME", "KONSOLE", "VTE", "ITERM", "CONTOUR", "ST-"})
    if (starts(kin)) return true;
  return upper == "ST";
}

void TelnetFraming::put(std::string& reply, uint8_t verb, uint8_t option) {
  reply.push_back(static_cast<char>(telnet::kIac));
  reply.push_back(static_cast<char>(verb));
  reply.push_back(static_cast<char>(option));
}

// Options we perform ourselves when asked.
bool TelnetFraming::accept_local(uint8_t option) {
  return option == telnet::kEcho || option == telnet::kSuppressGoAhead || option == telnet::kBinary;
}

// Options we let the caller perform.
bool TelnetFraming::accept_remote(uint8_t option) const {
  return option == telnet::kSuppressGoAhead || option == telnet::kBinary ||
         (option == telnet::kTerminalType && terminal_type_wanted_);
}

void TelnetFraming::ask_terminal_type(std::string& reply) {
  terminal_type_wanted_ = true;
  Side& s = him_[telnet::kTerminalType];
  if (!s.on && !s.asked) {
    s.asked = true;
    put(reply, telnet::kDo, telnet::kTerminalType);
  }
  for (uint8_t b : {telnet::kIac, telnet::kSb, telnet::kTerminalType, telnet::kTerminalTypeSend,
                    telnet::kIac, telnet::kSe})
    reply.push_back(static_cast<char>(b));
}

// A name of RFC 1091's form at most; whatever else the caller sends is dropped.
void TelnetFraming::on_subnegotiation() {
  if (sb_length_ < 1 || sb_[0] != telnet::kTerminalType || !terminal_type_wanted_ ||
      terminal_type_answered_)
    return;
  if (sb_length_ < 2 || sb_[1] != telnet::kTerminalTypeIs) return;
  constexpr size_t kMaxName = 40;
  std::string name;
  for (size_t i = 2; i < sb_length_ && name.size() < kMaxName; ++i) {
    char c = static_cast<char>(sb_[i]);
    if (c > ' ' && c < 127) name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  terminal_type_ = name;
  terminal_type_answered_ = true;
}

void TelnetFraming::begin(std::string& reply) {
  for (uint8_t option : {telnet::kEcho, telnet::kSuppressGoAhead}) {
    if (!us_[option].on && !us_[option].asked) {
      us_[option].asked = true;
      put(reply, telnet::kWill, option);
    }
  }
  if (!him_[telnet::kSuppressGoAhead].on && !him_[telnet::kSuppressGoAhead].asked) {
    him_[telnet::kSuppressGoAhead].asked = true;
    put(reply, telnet::kDo, telnet::kSuppressGoAhead);
  }
}

// A caller's Enter arrives as CR NUL or CR LF; either is one CR.
void TelnetFraming::on_data(uint8_t byte, std::string& data) {
  if (after_cr_) {
    after_cr_ = false;
    if (byte == 0 || byte == '\n') return;
  }
  data.push_back(static_cast<char>(byte));
  if (byte == '\r') after_cr_ = true;
}

// Answers a request only when it changes something, so that two ends can
// never talk each other into a loop.
void TelnetFraming::on_option(uint8_t verb, uint8_t option, std::string& reply) {
  switch (verb) {
    case telnet::kDo: {
      Side& s = us_[option];
      if (accept_local(option)) {
        if (!s.on && !s.asked) put(reply, telnet::kWill, option);
        s.on = true;
        s.asked = false;
      } else if (!s.refused) {
        s.refused = true;
        put(reply, telnet::kWont, option);
      }
      break;
    }
    case telnet::kDont: {
      Side& s = us_[option];
      if (s.on && !s.asked) put(reply, telnet::kWont, option);
      s.on = false;
      s.asked = false;
      if (!accept_local(option)) s.refused = false;  // a later DO is a new request
      break;
    }
    case telnet::kWill: {
      Side& s = him_[option];
      if (accept_remote(option)) {
        if (!s.on && !s.asked) put(reply, telnet::kDo, option);
        s.on = true;
        s.asked = false;
      } else if (!s.refused) {
        s.refused = true;
        put(reply, telnet::kDont, option);
      }
      break;
    }
    case telnet::kWont: {
      if (option == telnet::kTerminalType && terminal_type_wanted_) terminal_type_refused_ = true;
      Side& s = him_[option];
      if (s.on && !s.asked) put(reply, telnet::kDont, option);
      s.on = false;
      s.asked = false;
      if (!accept_remote(option)) s.refused = false;
      break;
    }
  }
}

void TelnetFraming::decode(std::string_view in, std::string& data, std::string& reply) {
  for (char ch : in) {
    uint8_t b = static_cast<uint8_t>(ch);
    switch (state_) {
      case State::data:
        if (b == telnet::kIac)
          state_ = State::iac;
        else
          on_data(b, data);
        break;
      case State::iac:
        if (b == telnet::kIac) {
          on_data(b, data);
          state_ = State::data;
        } else if (b >= telnet::kWill && b <= telnet::kDont) {
          verb_ = b;
          state_ = State::option;
        } else if (b == telnet::kSb) {
          state_ = State::sb;
        } else {
          state_ = State::data;  // NOP, GA, AYT, break and the like: nothing to do
        }
        break;
      case State::option:
        on_option(verb_, b, reply);
        state_ = State::data;
        break;
      case State::sb:
        sb_length_ = 0;
        sb_overflow_ = false;
        if (b == telnet::kIac) {
          state_ = State::sb_iac;
          break;
        }
        sb_[sb_length_++] = b;
        state_ = State::sb_data;
        break;
      case State::sb_data:
        if (b == telnet::kIac) {
          state_ = State::sb_iac;
        } else if (sb_length_ < sb_.size()) {
          sb_[sb_length_++] = b;
        } else {
          sb_overflow_ = true;
        }
        break;
      case State::sb_iac:
        if (b == telnet::kSe) {
          if (!sb_overflow_) on_subnegotiation();  // none needs an answer
          state_ = State::data;
        } else {
          if (b == telnet::kIac && sb_length_ < sb_.size()) sb_[sb_length_++] = b;
          state_ = State::sb_data;
        }
        break;
    }
  }
}

}  // namespace platform
