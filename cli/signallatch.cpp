/*
 * hold() blocks the signals, and release() later saves the actions it finds in chained, puts
 * onLatchedSignal in front of them and unblocks. The handler records the first number for caught()
 * and passes every signal on to the saved action. Handlers to be kept must be installed before
 * release().
 */
#include "cli/signallatch.h"

#include <QtGlobal>

#include <atomic>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

namespace
{

std::atomic<int> first{0};

#ifdef Q_OS_UNIX
const int Latched[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction chained[NSIG];

extern "C" void onLatchedSignal(int number)
{
    int none = 0;
    // The exchange succeeds only while first is 0: SIGINT followed by SIGTERM leaves SIGINT's
    // number.
    first.compare_exchange_strong(none, number);
    const struct sigaction &next = chained[number];
    if (next.sa_flags & SA_SIGINFO)
        return; // no handler here takes the three with SA_SIGINFO
    if (next.sa_handler != SIG_DFL) {
        next.sa_handler(number);
        return;
    }
    // Nothing else handles it: it ends the process as it would have.
    std::signal(number, SIG_DFL);
    ::raise(number);
}

sigset_t latchedSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int number : Latched)
        sigaddset(&set, number);
    return set;
}
#endif

} // namespace

void SignalLatch::hold()
{
#ifdef Q_OS_UNIX
    const sigset_t set = latchedSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
#endif
}

void SignalLatch::release()
{
#ifdef Q_OS_UNIX
    for (int number : Latched) {
        // The old action is read before the new one goes in, because the handler looks in chained
        // as soon as a signal arrives.
        sigaction(number, nullptr, &chained[number]);
        if (chained[number].sa_handler == SIG_IGN && !(chained[number].sa_flags & SA_SIGINFO))
            continue; // ignored (nohup): stays so
        struct sigaction action = {};
        action.sa_handler = onLatchedSignal;
        action.sa_mask = chained[number].sa_mask;
        // Without SA_RESETHAND the latch stays installed after the first signal.
        action.sa_flags = chained[number].sa_flags & ~SA_SIGINFO & ~SA_RESETHAND;
        sigaction(number, &action, nullptr);
    }
    const sigset_t set = latchedSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
#endif
}

int SignalLatch::caught()
{
    return first.load();
}
