#pragma once

#include "operations/knownport.h"

#include <QList>
#include <QProcessEnvironment>
#include <QStringList>
#include <QtGlobal>

class QCommandLineParser;
class QIODevice;

// What a command is given to prepare its job: its arguments and options, the environment, and the
// settings of the whole invocation.
struct CommandInput {
    QStringList arguments;                      // the positional arguments after the command's name
    const QCommandLineParser *parser = nullptr; // the command's options
    QProcessEnvironment environment;
    qint32 baud = 0;                     // the rate the target uses now (-b), bits/s
    QStringList ports;                   // the ports the command runs on, in the order given
    QList<KnownPort> knownPorts;         // the ports the tool knows
    bool json = false;                   // stdout carries JSON events
    QIODevice *standardOutput = nullptr; // where results go (-o - writes the bytes there)
};
