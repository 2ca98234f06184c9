#include "app/appidentity.h"

#include "app/settingsformat.h"

#include <QCoreApplication>
#include <QString>

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Korvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("BootLoader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BOOTLDR_VERSION));
    // Settings are written so that a full disk keeps the old ones.
    SettingsFormat::install();
}
