#pragma once

#include <streambuf>

// A buffer that writes straight to a file descriptor and remembers why a write failed, which a
// standard stream does not tell. A descriptor that cannot take more for now (O_NONBLOCK) is
// waited for, so nothing is lost. Once a write has failed, `on_failure` (when given) is called,
// once, and everything after it is dropped.
class DescriptorOutput : public std::streambuf {
 public:
  using FailureNotice = void (*)();
  explicit DescriptorOutput(int descriptor, FailureNotice on_failure = nullptr);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // The errno of the first failed write, or 0.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool drain();

  int descriptor_;
  FailureNotice on_failure_;
  int error_ = 0;
  char buffer_[1 << 16];
};
