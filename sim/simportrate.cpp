/*
 * Reads and changes a terminal's line speed with direct ioctl calls; the setter fetches the
 * current settings first, so that everything but the speed stays as it was.
 */
#include "sim/simportrate.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> drags in the C library's terminal structures, which clash with the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

qint32 terminalRate(int fd)
{
    struct termios2 tio {
    };
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return 0;
    return qint32(tio.c_ospeed);
}

bool setTerminalRate(int fd, qint32 baud)
{
    struct termios2 tio {
    };
    if (baud <= 0 || ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    // BOTHER in both speed fields makes the kernel take the plain numbers in c_ispeed and
    // c_ospeed.
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = speed_t(baud);
    tio.c_ospeed = speed_t(baud);
    return ioctl(fd, TCSETS2, &tio) == 0;
}
