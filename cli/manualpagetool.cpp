// bootldr-manpage: writes bootldr's manual page, in English, for the build to install.
// Usage: bootldr-manpage FILE DATE

#include "cli/clilanguage.h"
#include "cli/manualpage.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: bootldr-manpage FILE DATE\n");
        return 2;
    }
    const CliLanguage english(CliLanguage::Language::English);
    QSaveFile page(arguments.at(1));
    if (!page.open(QIODevice::WriteOnly) ||
        page.write(ManualPage::text(arguments.at(2)).toUtf8()) < 0 || !page.commit()) {
        std::fprintf(stderr, "bootldr-manpage: cannot write %s: %s\n", qPrintable(arguments.at(1)),
                     qPrintable(page.errorString()));
        return 1;
    }
    return 0;
}
