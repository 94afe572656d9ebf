#pragma once
// What every caller's line on descriptors does alike: its bytes go through a
// LinkStream, and nothing moves while the stream is not attached.
#include <string_view>

#include "platform/linux/link_stream.h"
#include "platform/serial_link.h"

namespace platform {

class StreamLink : public SerialLink {
 public:
  uint8_t receive() override { return stream_.attached() ? stream_.receive() : 0; }
  void send(uint8_t byte) override {
    if (stream_.attached()) stream_.send(byte);
  }
  void send(std::string_view bytes) override {
    if (stream_.attached()) stream_.send(bytes);
  }
  void flush() override {
    if (stream_.attached()) stream_.flush();
  }
  bool drain(int timeout_ms) override { return stream_.attached() && stream_.drain(timeout_ms); }
  bool output_empty() override { return stream_.output_empty(); }
  size_t output_queued() override { return stream_.attached() ? stream_.queued_output() : 0; }
  void purge_output() override { stream_.purge_output(); }

  const LinkStream& stream() const { return stream_; }
  bool speaks_utf8() const override { return stream_.utf8(); }

 protected:
  explicit StreamLink(LinkOptions options) : stream_(options) {}

  LinkStream stream_;
};

}  // namespace platform
