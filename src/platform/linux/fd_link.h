#pragma once
// The caller's line on inherited descriptors: standard input and output, or
// one socket both ways.
#include <memory>

#include "platform/linux/raw_mode.h"
#include "platform/linux/stream_link.h"

namespace platform {

class FdLink : public StreamLink {
 public:
  // Reads in_fd and writes out_fd; pass the same descriptor for a socket. The
  // descriptors stay the caller's: the link never closes them.
  FdLink(int in_fd, int out_fd, LinkOptions options = {});
  ~FdLink() override;

  // Takes the line: a terminal goes into raw mode, telnet talk starts. False
  // when a descriptor is not open.
  bool open() override;
  // Writes what is buffered (briefly) and gives the descriptors back as found.
  void close() override;
  bool carrier() override;
  bool byte_waiting() override;
  void set_break(bool on) override;
  // Lowering DTR hangs up: a socket is shut down; on other descriptors the
  // line just counts as lost.
  void set_dtr(bool on) override;
  // The read descriptor; -1 while closed or once the line is lost.
  int poll_fd() const override;
  int write_fd() const override;
  // A child that keeps the line gets the descriptors as the link was given them.
  bool hung_up() override;
  int hangup_fd() const override { return in_fd_; }
  int child_input_fd() const override { return open_ ? in_fd_ : -1; }
  int child_output_fd() const override { return open_ ? out_fd_ : -1; }
  void refresh_status() override { sampled_ms_ = 0; }
  void note_time(uint64_t ms) override {
    noted_ms_ = ms;
    time_noted_ = true;
  }
  std::string opening_note() const override { return stream_.opening_note(); }

  bool is_open() const { return open_; }

 private:
  int in_fd_, out_fd_;
  LinkOptions options_;
  RawMode raw_in_, raw_out_;
  bool open_ = false;
  bool telnet_started_ = false;
  // While output streams, carrier and input are looked at every couple of
  // milliseconds at most, so that it does not cost a system call per block.
  bool sample_due();
  uint64_t sampled_ms_ = 0;
  // Once the key poll notes its time, the samples go by that alone.
  bool time_noted_ = false;
  uint64_t noted_ms_ = 0;
};

// Standard input and output as the caller's line.
std::unique_ptr<SerialLink> make_stdio_link(LinkOptions options = {});
// An inherited socket (or other two-way descriptor) as the caller's line.
std::unique_ptr<SerialLink> make_socket_link(int fd, LinkOptions options = {});

}  // namespace platform
