#pragma once

// SIGINT, SIGTERM and SIGHUP for bootldr's own process, around the handler that ends runs
// (TerminationSignal): held back from the program's first line until that handler is in place,
// so that a signal in the first milliseconds ends the program as one later does (130, 143)
// instead of killing it outright; and latched, so that work that holds up the event loop (a
// write into a pipe that takes nothing) can see a signal at once. The handler in place keeps
// doing its part.
namespace SignalLatch
{

// Holds the signals back (they wait, pending): the program's first line.
void hold();
// Once the termination handler is in place: chains in front of it, and lets the signals through
// (one that came meanwhile is handled now).
void release();
// The number of the first signal that came since release(), 0 while none.
int caught();

} // namespace SignalLatch
