#ifndef BARECLIENT_H
#define BARECLIENT_H

#ifdef __cplusplus
extern "C" {
#endif

/* A bare stop-and-wait client in plain POSIX: the floor that a program can reach on this
 * machine. Opens the serial device at path raw at baud (a rate the system knows by a B
 * constant), writes each frame in one write() and reads its whole answer before the next.
 * Returns the number of frames answered with status 0, or -1 when the device cannot be used. */
int bare_run(const char *path, int baud, const unsigned char *const *frames, const int *sizes,
             int count);

#ifdef __cplusplus
}
#endif

#endif
