#pragma once
// A file of fixed-size records read in large blocks rather than one read per
// record; a partial record at the end is no record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/dos_fs.h"

namespace platform {

class RecordReader {
 public:
  RecordReader(DosFile& file, size_t record_size)
      : file_(file),
        size_(record_size),
        capacity_(std::max(record_size, kBlock / record_size * record_size)),
        buffer_(new uint8_t[capacity_]) {}

  // Copies the next whole record into out (record_size bytes); false at the
  // end of the file or on a read error (failed() tells which).
  bool next(void* out) {
    const uint8_t* record = next_view();
    if (record) std::memcpy(out, record, size_);
    return record != nullptr;
  }
  // The next whole record where it lies in the block, valid until the next
  // call; nullptr at the end of the file or on a read error.
  const uint8_t* next_view() {
    while (filled_ - pos_ < size_) {
      if (end_ || failed_) return nullptr;
      fill();
    }
    const uint8_t* record = buffer_.get() + pos_;
    pos_ += size_;
    return record;
  }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kBlock = size_t{64} * 1024;

  // One read: the records already read stay whole ahead of what comes next.
  void fill() {
    std::memmove(buffer_.get(), buffer_.get() + pos_, filled_ - pos_);
    filled_ -= pos_;
    pos_ = 0;
    const size_t want = capacity_ - filled_;
    long n = file_.read(buffer_.get() + filled_, want);
    if (n < 0) {
      failed_ = true;
      return;
    }
    filled_ += static_cast<size_t>(n);
    // DosFile::read stops short only at the end: no read more to learn that.
    if (static_cast<size_t>(n) < want) end_ = true;
  }

  DosFile& file_;
  size_t size_;
  size_t capacity_;
  // Not zeroed: a short file touches only the memory its bytes take.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t pos_ = 0, filled_ = 0;
  bool end_ = false, failed_ = false;
};

}  // namespace platform
