#pragma once

#include <QtGlobal>

// Line rate of a terminal, read and set through termios2 so that rates without a B constant
// (56000, 128000, 256000, 512000) work too. Kept apart from <termios.h>, whose names clash with
// the kernel's terminal headers.

// The output rate the terminal of fd is set to, in baud; 0 when it cannot be read.
qint32 terminalRate(int fd);
// Sets both directions of the terminal of fd to baud; false on failure.
bool setTerminalRate(int fd, qint32 baud);
