#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QCoreApplication;

// The window's language and the translators that give it: the program's texts are written in
// Chinese, and an English catalogue is compiled in; Qt's own texts (file dialogs, context menus)
// come from Qt's catalogues.
class UiLanguage
{
public:
    enum Language { Chinese, English };

    // Chinese for a Chinese first UI language and for the plain C/POSIX locale (scripts and tests
    // see the texts as written); English for any other. localeName is the system locale's name
    // ("C" for the plain locale), uiLanguages its UI languages, first preferred.
    static Language forLocale(const QString &localeName, const QStringList &uiLanguages);
    // forLocale for the system's locale.
    static Language fromSystem();
    // "zh" or "en", as given to --lang; anything else gives nothing.
    static std::optional<Language> fromName(const QString &name);

    // Installs into app the translators of language, owned by app: Qt's own Chinese texts (in
    // the system's Chinese variant when it has one) for Chinese, the program's English texts for
    // English. False when a catalogue was not found; the texts concerned then stay as written.
    static bool install(Language language, QCoreApplication *app);
};
