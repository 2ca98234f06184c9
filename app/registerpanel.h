#pragma once

#include "protocol/frame.h"

#include <QObject>
#include <QString>

#include <optional>

namespace Ui
{
class BootldrTool;
}

// The register panel of the main window: the address, the bit field between MSB and LSB and the
// value, turned into register read and write requests, and the value read shown.
class RegisterPanel : public QObject
{
    Q_OBJECT

public:
    // Works on the form's regGroup; the address starts at the base of memoryType.
    RegisterPanel(Ui::BootldrTool *form, quint8 memoryType, QObject *parent = nullptr);

    // The register read (read true) or write request the panel describes; empty (and said
    // through showMessage) when the address or the value is not a number.
    std::optional<Frame> request(bool read);

public slots:
    // Shows a register value read from the target.
    void showValue(quint32 value);
    // Puts the base address of the memory type chosen now into the address field, until the
    // user has typed an address of their own.
    void followMemoryType(quint8 type);

signals:
    void showMessage(QString text);

private:
    Ui::BootldrTool *ui = nullptr;
    bool addressAutoFill = true;
};
