/*
 * Signals before the base class opens the popup, so that a directly connected slot can still
 * refill the list.
 */
#include "app/portcombobox.h"

void PortComboBox::showPopup()
{
    emit popupAboutToShow();
    QComboBox::showPopup();
}
