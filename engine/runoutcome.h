#pragma once

#include <QMetaType>

// How a task run ended.
enum class RunOutcome {
    Completed,    // every frame answered with status 0 (and every read-back matched)
    ErrorStatus,  // the target answered with an error status
    NoAnswer,     // the handshakes ran out
    TimedOut,     // a frame after the handshake got no answer in time
    PortError,    // the port could not be opened
    PortLost,     // the port went away during the run
    NoPort,       // no port was chosen
    BadResponse,  // an answer without what the request asked for
    VerifyFailed, // a read-back differed from what was sent
    Cancelled,    // stopped on request after the frame in flight
    Unconfirmed,  // the answer to a request that must never go twice did not come: the target
                  // may or may not have acted on it
};

Q_DECLARE_METATYPE(RunOutcome)
