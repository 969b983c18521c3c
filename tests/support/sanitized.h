#pragma once

// True in a build under AddressSanitizer, which runs the tests several times slower. The few
// cases that would take it tens of seconds and reach nothing there that the smaller cases beside
// them do not are left out under it, each saying why where it is; everywhere else they run.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool SANITIZED = true;
#else
inline constexpr bool SANITIZED = false;
#endif
