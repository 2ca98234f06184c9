#pragma once

#include <QCoreApplication>
#include <QString>

// bootldr's manual page (roff, section 1), made from the texts its --help shows: every command
// with its arguments, options and examples, the global options, the exit codes, the environment
// and the files. In the language installed when it is made (the build makes the English one).
class ManualPage
{
    Q_DECLARE_TR_FUNCTIONS(ManualPage)

public:
    // date: the page's date as it stands in its header ("2026-12-16").
    static QString text(const QString &date);
};
