// bootldr-manpage: writes bootldr's manual page, in English, for the build to install.
// Usage: bootldr-manpage FILE DATE

#include "cli/clilanguage.h"
#include "cli/manualpage.h"
#include "operations/savedfile.h"

#include <QCoreApplication>

#include <cstdio>

// Saves the page to the named file; exit code 2 means wrong arguments, 1 a file that could not be
// written.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // The program name counts as the first of the three.
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bootldr-manpage FILE DATE\n");
        return 2;
    }
    // Has to exist before ManualPage::text() runs and stay alive during it, as the texts are
    // translated inside that call.
    const CliLanguage english(CliLanguage::Language::English);
    const QString problem =
        SavedFile::save(arguments.at(1), ManualPage::text(arguments.at(2)).toUtf8());
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "bootldr-manpage: cannot write %s: %s\n", qPrintable(arguments.at(1)),
                     qPrintable(problem));
        return 1;
    }
    return 0;
}
