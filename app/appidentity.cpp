#include "app/appidentity.h"

#include <QCoreApplication>
#include <QString>

void setApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Korvanta"));
    QCoreApplication::setApplicationName(QStringLiteral("BootLoader"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BOOTLDR_VERSION));
}
