// Tests that step several peers of one process by hand over 127.0.0.1 count
// their progress in rounds, yet the kernel moves the bytes between two
// sockets in its own time (later still when the machine is busy, or while a
// small write waits for the peer's acknowledgement). After each round they
// wait here until every byte written on a loopback connection whose two ends
// this process holds is readable at the other end, and every connect of the
// process has been answered, so that a round means the same on a busy machine
// as on an idle one.
#pragma once

namespace dvtest
{
// Waits, at most iMaxMs milliseconds of the wall clock, until nothing is in
// flight between this process's own TCP sockets on loopback. False when the
// limit was reached first.
bool WaitLoopbackDelivered(int iMaxMs = 10000);
} // namespace dvtest
