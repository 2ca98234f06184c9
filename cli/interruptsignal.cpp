/*
 * Carries SIGINT from the handler into the event loop through a non-blocking pipe. The pipe is
 * shared by the whole process, so only one object may exist at a time.
 */
#include "cli/interruptsignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

int pipeFds[2] = {-1, -1};

extern "C" void onSigint(int)
{
    // The next Ctrl-C ends the process: a run that does not stop is not held on to.
    std::signal(SIGINT, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
}

} // namespace

InterruptSignal::InterruptSignal(QObject *parent) : QObject(parent)
{
    // Without a pipe no handler is installed, and Ctrl-C keeps its default effect.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &InterruptSignal::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSigint;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

InterruptSignal::~InterruptSignal()
{
    // Handler first, then notifier, then descriptors: the handler must not write to a closed pipe,
    // nor the notifier watch one.
    std::signal(SIGINT, SIG_DFL);
    delete notifier;
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void InterruptSignal::onReadable()
{
    char bytes[16];
    // Empties the pipe, or the notifier would fire again; O_NONBLOCK makes the last read fail
    // instead of wait.
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    emit interrupted();
}
