#pragma once

#include <string_view>

// Every message kelm writes on standard error is one line, "kelm: <text>", and a failure names
// what failed and why: "kelm: <what>: <reason>". The lines are written unbuffered and without
// allocating, so that they still come out when memory has run out.

void print_message(std::string_view text);

// The reason is the system's text for the errno value `error`; 0, an unknown reason, reads
// "write error".
void print_failure(std::string_view what, int error);
