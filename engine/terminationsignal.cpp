/*
 * Carries SIGINT, SIGTERM and SIGHUP from a signal handler to the event loop through a pipe. The
 * handler writes the signal's number as one byte, and a notifier on the read end has it emitted as
 * caught. The pipe is shared by the whole process, so only one object may exist at a time.
 */
#include "engine/terminationsignal.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{

constexpr int ShellSignalBase = 128; // a shell's exit code for a signal: 128 + its number

#ifdef Q_OS_UNIX
const int Handled[] = {SIGINT, SIGTERM, SIGHUP};
int pipeFds[2] = {-1, -1};

extern "C" void onTerminationSignal(int number)
{
    // The next one ends the process: a run that does not stop is not held on to.
    for (int handled : Handled)
        std::signal(handled, SIG_DFL);
    // write() may change errno under the code this handler interrupted.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

TerminationSignal::TerminationSignal(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // Non-blocking, so a full pipe cannot stall the handler and the draining read ends once it is
    // empty.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignal::onReadable);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int handled : Handled)
        sigaction(handled, &action, nullptr);
#endif
}

TerminationSignal::~TerminationSignal()
{
#ifdef Q_OS_UNIX
    // Default actions return before the pipe closes, so no later signal writes to a closed
    // descriptor.
    for (int handled : Handled)
        std::signal(handled, SIG_DFL);
    delete notifier;
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
#endif
}

int TerminationSignal::exitCodeFor(int signalNumber)
{
    // SIGINT, number 2, gives 130.
    return ShellSignalBase + signalNumber;
}

void TerminationSignal::onReadable()
{
#ifdef Q_OS_UNIX
    unsigned char bytes[16];
    ssize_t count = 0;
    int first = 0;
    // Bytes left unread would wake the notifier again; only the first number is reported.
    while ((count = ::read(pipeFds[0], bytes, sizeof bytes)) > 0) {
        if (first == 0)
            first = bytes[0];
    }
    if (first != 0)
        emit caught(first);
#endif
}
