// The references of the start-up benchmarks, each as small as such a program
// gets:
//   tavisel_bench_ref byte       writes one byte and ends (exec to first byte)
//   tavisel_bench_ref file PATH  writes the file to standard output and waits
//                                for a hang-up (a plain writer of a screen)
//   tavisel_bench_ref read PATH  reads the file in 64 KiB blocks, writes one
//                                byte and ends (the kernel's part of a scan)
//   tavisel_bench_ref select     waits for input in select() with a 1 ms
//                                timeout, as a polling door would (idle CPU)
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {
namespace FILE_LOCAL {

void write_all(const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(1, p, n);
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void wait_hang_up() {
  char c;
  while (read(0, &c, 1) > 0) {
  }
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "byte") == 0) {
    FILE_LOCAL::write_all("x", 1);
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "file") == 0) {
    std::FILE* f = std::fopen(argv[2], "rb");
    if (!f) return 1;
    static char buf[1 << 20];
    size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    FILE_LOCAL::write_all(buf, n);
    FILE_LOCAL::wait_hang_up();
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "read") == 0) {
    int fd = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    static char buf[64 * 1024];
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
    FILE_LOCAL::write_all("x", 1);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "select") == 0) {
    for (;;) {
      fd_set in;
      FD_ZERO(&in);
      FD_SET(0, &in);
      timeval tv{0, 1000};
      if (select(1, &in, nullptr, nullptr, &tv) > 0) {
        char c;
        if (read(0, &c, 1) <= 0) return 0;
      }
    }
  }
  std::fprintf(stderr, "usage: tavisel_bench_ref byte | file PATH | read PATH | select\n");
  return 2;
}
