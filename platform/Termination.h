#pragma once
// The process-wide termination request (SIGTERM, SIGINT, SIGHUP, or the program's own
// decision to end). Long work polls it: the download wait and the import end at their next
// poll, the message-box seam shows no further box. Setting it is async-signal-safe.
namespace Termination {

// Marks the request; callable from a signal handler.
void Request() noexcept;
bool Requested() noexcept;
// Tests: forget the request.
void Reset() noexcept;

} // namespace Termination
