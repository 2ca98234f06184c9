#pragma once

#include <QComboBox>

// The serial port list. It tells when its popup is about to open, so that the list can be brought
// up to date where no device events arrive (sandboxes, systems without udev).
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

signals:
    void popupAboutToShow();
};
