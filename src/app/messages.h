#pragma once

#include <cstddef>
#include <string_view>

// Every message kelm writes on standard error is one line, "kelm: <text>", and a failure names
// what failed and why: "kelm: <what>: <reason>". The lines are written unbuffered and without
// allocating, so that they still come out when memory has run out, and whole, from any thread.

void print_message(std::string_view text);

// The reason is the system's text for the errno value `error`; 0, an unknown reason, reads
// "write error".
void print_failure(std::string_view what, int error);
void print_failure(std::string_view what, std::string_view reason);

// Below the messages, standard error may show one status line that is drawn again and again (the
// progress line, at a terminal): a message erases it, and it is drawn again under the message.
// Shows the text as that line, cut to STATUS_LINE_MAX characters. Ending it stops that; with
// `erase`, it also clears the line and leaves the cursor at its start (without, for a run that a
// terminal no longer lets write, the line is only forgotten).
constexpr std::size_t STATUS_LINE_MAX = 255;
void show_status_line(std::string_view text);
void end_status_line(bool erase);

// Whether a status line is on the screen now. The flag is a lock-free atomic set and cleared
// under the lock of standard error, so that a signal handler, which must not take that lock, may
// read it and erase the line with one write(2) of STATUS_LINE_ERASE before the process ends.
bool status_line_shown();
constexpr std::string_view STATUS_LINE_ERASE = "\r\033[K";

// For a signal handler ending the process: no status line is drawn from now on, and a drawing
// under way on another thread has been written when this returns (it waits a second at most, in
// case the drawing is the one the signal interrupted). Without it, a thread that keeps running
// until the process ends could draw the line again after the handler has erased it.
void stop_status_line_at_signal();
