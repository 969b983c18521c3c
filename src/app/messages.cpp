#include "app/messages.h"

#include <cstring>
#include <iostream>

void print_message(std::string_view text) {
  std::cerr << "kelm: " << text << '\n';
}

void print_failure(std::string_view what, int error) {
  std::cerr << "kelm: " << what << ": " << (error != 0 ? std::strerror(error) : "write error")
            << '\n';
}
