/*
 * Loads the programs' own catalogue from compiled-in resources and Qt's from its translations
 * folder; both methods return false when the load fails.
 */
#include "translationcatalogue.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool TranslationCatalogue::loadEnglish(QTranslator *translator)
{
    // Registers the resource explicitly, which Qt needs when it is linked in from a static
    // library; load looks under ":/i18n" next.
    Q_INIT_RESOURCE(bootldr_i18n);
    return translator->load(QLocale(QLocale::English), QStringLiteral("bootldr"),
                            QStringLiteral("_"), QStringLiteral(":/i18n"));
}

bool TranslationCatalogue::loadQt(QTranslator *translator, const QString &name,
                                  const QLocale &locale)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    return translator->load(locale, name, QStringLiteral("_"), folder);
}
