#pragma once

#include <QSettings>
#include <QString>
#include <QWidget>

// Helpers shared by the widget tests.

// The child widget of that object name; a missing one ends the test program at once.
template <typename T = QWidget> T *part(const QWidget &window, const char *name)
{
    T *found = window.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("the window has no %s", name);
    return found;
}

// Keeps every settings file of this process in dir, never in the user's own settings.
inline void useSettingsIn(const QString &dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}
