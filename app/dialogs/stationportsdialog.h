#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

// Chooses the station's sockets among the ports the window knows, each named as a station
// names it (usb-serial:..., usb-path:..., or its path), plus the sockets chosen before that are
// not there now. One tile each, in the list's order.
class StationPortsDialog : public QDialog
{
    Q_OBJECT

public:
    // offered: the names to choose from; chosen: those ticked.
    StationPortsDialog(const QStringList &offered, const QStringList &chosen,
                       QWidget *parent = nullptr);

    QStringList chosen() const;

private:
    QListWidget *list = nullptr;
};
