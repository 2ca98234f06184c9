/*
 * Exchanges frames one at a time over a raw serial line and counts the good answers. Each answer
 * is read in two steps, since the fixed 12-byte header tells how much data follows. A failed write
 * or read, or a nonzero status, ends the run early with the count so far.
 */
#include "bareclient.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

static speed_t speed_of(int baud)
{
    switch (baud) {
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 1000000:
        return B1000000;
    case 1500000:
        return B1500000;
    default:
        return B0;
    }
}

/* Reads exactly n bytes. */
static int read_all(int fd, unsigned char *to, int n)
{
    int got = 0;
    while (got < n) {
        ssize_t r = read(fd, to + got, (size_t)(n - got));
        if (r <= 0)
            return -1;
        got += (int)r;
    }
    return 0;
}

int bare_run(const char *path, int baud, const unsigned char *const *frames, const int *sizes,
             int count)
{
    int fd = open(path, O_RDWR | O_NOCTTY);
    struct termios tio;
    if (fd < 0 || tcgetattr(fd, &tio) != 0)
        return -1;
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    /* With VTIME 0, read() blocks until at least one byte arrives and has no timeout. */
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed_of(baud));
    cfsetospeed(&tio, speed_of(baud));
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        close(fd);
        return -1;
    }
    int answered = 0;
    unsigned char answer[65536 + 12];
    for (int i = 0; i < count; ++i) {
        if (write(fd, frames[i], (size_t)sizes[i]) != sizes[i])
            break;
        /* The header, then the length it gives. */
        if (read_all(fd, answer, 12) != 0)
            break;
        /* Low byte first: 0x04 then 0x01 gives 260. Two bytes reach at most 65535, so the data
           fits in answer behind the header. */
        int length = answer[8] | answer[9] << 8;
        if (length > 0 && read_all(fd, answer + 12, length) != 0)
            break;
        if (answer[5] != 0)
            break;
        ++answered;
    }
    close(fd);
    return answered;
}
