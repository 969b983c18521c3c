#include "app/standard_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

DescriptorOutput::DescriptorOutput(int descriptor, FailureNotice on_failure)
    : descriptor_(descriptor), on_failure_(on_failure) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorOutput::~DescriptorOutput() {
  drain();
}

bool DescriptorOutput::drain() {
  const char* next = pbase();
  while (error_ == 0 && next < pptr()) {
    const ssize_t written = write(descriptor_, next, static_cast<std::size_t>(pptr() - next));
    if (written >= 0) {
      next += written;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{descriptor_, POLLOUT, 0};
      poll(&ready, 1, -1);  // then the write tells whether it can go on
    } else if (errno != EINTR) {
      error_ = errno;
      // A thread other than the main one blocks SIGPIPE, which the write raised for that thread
      // alone: the process takes it as a write on the main thread would have. (Ignored, it is
      // nothing, and the failure is told.)
      if (error_ == EPIPE) kill(getpid(), SIGPIPE);
      if (on_failure_ != nullptr) on_failure_();
    }
  }
  setp(buffer_, buffer_ + sizeof buffer_);
  return error_ == 0;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (pptr() == epptr() && !drain()) return done;
    const std::streamsize room = epptr() - pptr();
    const std::streamsize part = count - done < room ? count - done : room;
    std::memcpy(pptr(), text + done, static_cast<std::size_t>(part));
    pbump(static_cast<int>(part));
    done += part;
  }
  return done;
}

int DescriptorOutput::sync() {
  return drain() ? 0 : -1;
}
