#pragma once

// A request, for the whole process, that every running search end early. It is made once the
// output that the searches feed is known to be dead (a failed write to standard output, a
// solution-file failure that would repeat for every later file): going on would only waste the
// run. Searches check it at a coarse grain (between parts, near the root, at some nodes) and
// return soon after they see it; callbacks already on their way may still come until then. A
// request is never withdrawn during a run.
void request_stop();
bool stop_requested();

// Withdraws a request, so that one process (a test) can run several searches one after another.
void clear_stop_request();
