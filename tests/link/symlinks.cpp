/*
 * Builds the new link beside the old one, then renames it over path, so an existing name never
 * disappears.
 */
#include "symlinks.h"

#include <QFile>

#include <cstdio>

bool repointSymlink(const QString &path, const QString &target)
{
    const QString fresh = path + QStringLiteral(".new");
    QFile::remove(fresh);
    return QFile::link(target, fresh) && std::rename(QFile::encodeName(fresh).constData(),
                                                     QFile::encodeName(path).constData()) == 0;
}
