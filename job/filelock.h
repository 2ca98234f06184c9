#pragma once

#include <QLockFile>
#include <QString>

// Takes the lock file of a file that several devices and processes change (the serial number
// counter, a report), polling every few milliseconds: QLockFile's own wait sleeps 100 ms and then
// ever longer between tries, which parallel devices would feel. A lock left by a process that
// died is taken over (QLockFile's rules). Returns false, with the reason, after waitMs.
bool lockFileWithin(QLockFile &lock, int waitMs, QString *error);
