#pragma once

#include "operations/knownport.h"

#include <QList>
#include <QProcessEnvironment>

#include <functional>

class QIODevice;

// What bootldr runs in: its output streams, its environment and the ports the system lists. The
// program passes the real ones; tests pass buffers and an environment of their own.
struct CliContext {
    QIODevice *out = nullptr;
    QIODevice *err = nullptr;
    bool errIsTerminal = false; // progress is rewritten in place on a terminal
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::function<QList<KnownPort>()> systemPorts; // none: the system's (QSerialPortInfo)
};
