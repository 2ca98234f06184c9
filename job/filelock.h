#pragma once

#include <QLockFile>
#include <QString>

// Takes the lock file of a file that several devices and processes change (the serial number
// counter, a report), polling every few milliseconds: QLockFile's own wait sleeps 100 ms and then
// ever longer between tries, which parallel devices would feel. A lock left by a process that
// died is taken over (QLockFile's rules). Returns false, with the reason, after waitMs (0: one
// try); *busy (when given) then says whether another holds the lock, so that a caller that does
// not wait here may try again later. path is the lock file's, for the reason it could not be
// made (a missing or read-only folder, no room).
bool lockFileWithin(QLockFile &lock, const QString &path, int waitMs, QString *error,
                    bool *busy = nullptr);

// The reason a lock could not be had for waitMs, as lockFileWithin gives it.
QString lockWaitFailure(int waitMs);
