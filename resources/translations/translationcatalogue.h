#pragma once

#include <QString>

class QLocale;
class QTranslator;

// Where the programs' translations come from, for the window and bootldr alike: their own English
// catalogue (bootldr_en.ts, compiled in under ":/i18n"), and Qt's catalogues of its own texts in
// the system's translations folder.
class TranslationCatalogue
{
public:
    // Loads the programs' English catalogue into translator.
    static bool loadEnglish(QTranslator *translator);
    // Loads Qt's catalogue name ("qtbase", "qtserialport") for locale into translator.
    static bool loadQt(QTranslator *translator, const QString &name, const QLocale &locale);
};
