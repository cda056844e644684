/*
 * Copies the text parts into static buffers ahead of time, and joins them with two numbers when
 * the interrupt comes. The descriptor is the switch: preparing clears it, fills the buffers and
 * sets it last. While it is negative the writer does nothing, so parts that did not fit are never
 * read.
 */
#include "platform/base/interrupt_record.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace korvane {
namespace {

constexpr std::size_t kRoom = 8192;

char gBefore[kRoom];
char gMiddle[256];
char gAfter[kRoom];
std::size_t gBeforeSize = 0, gMiddleSize = 0, gAfterSize = 0;
std::atomic<int> gFd{-1};

bool keep(std::string_view part, char* room, std::size_t capacity, std::size_t* size) {
  if (part.size() > capacity) return false;
  std::memcpy(room, part.data(), part.size());
  *size = part.size();
  return true;
}

// Appends the decimal digits of `n` (0 to 999) at `at`.
char* putNumber(char* at, int n) {
  // Digits come out lowest first and are copied back reversed: 130 is stored as 0, 3, 1. The do
  // loop gives 0 its one digit.
  char digits[4];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 3);
  while (count > 0) *at++ = digits[--count];
  return at;
}

}  // namespace

void prepareInterruptRecord(int fd, std::string_view before, std::string_view middle,
                            std::string_view after) {
  gFd.store(-1, std::memory_order_release);
  if (fd < 0) return;
  if (!keep(before, gBefore, sizeof gBefore, &gBeforeSize) ||
      !keep(middle, gMiddle, sizeof gMiddle, &gMiddleSize) ||
      !keep(after, gAfter, sizeof gAfter, &gAfterSize)) {
    return;
  }
  gFd.store(fd, std::memory_order_release);
}

void writeInterruptRecord(int sig) {
  int fd = gFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  // The 16 spare bytes cover two numbers of up to three digits and the newline.
  static char record[2 * kRoom + 256 + 16];
  char* at = record;
  std::memcpy(at, gBefore, gBeforeSize);
  // SIGINT, which is 2, gives 130.
  at = putNumber(at + gBeforeSize, 128 + sig);
  std::memcpy(at, gMiddle, gMiddleSize);
  at = putNumber(at + gMiddleSize, sig);
  std::memcpy(at, gAfter, gAfterSize);
  at += gAfterSize;
  *at++ = '\n';
  const auto size = static_cast<std::size_t>(at - record);
  ssize_t written = ::write(fd, record, size);
  // A regular file keeps whole lines only: what a full disk let through is cut off.
  struct stat st;
  if (written > 0 && static_cast<std::size_t>(written) < size && ::fstat(fd, &st) == 0 &&
      S_ISREG(st.st_mode)) {
    // The size already counts the partial write: 1000 bytes grown to 1040 by 40 are cut to 1000.
    [[maybe_unused]] int cut = ::ftruncate(fd, st.st_size - written);
  }
}

}  // namespace korvane
