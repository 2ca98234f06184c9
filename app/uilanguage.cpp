#include "app/uilanguage.h"

#include "translationcatalogue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <functional>

namespace
{

bool isChinese(const QString &uiLanguage)
{
    return uiLanguage == QLatin1String("zh") || uiLanguage.startsWith(QLatin1String("zh-")) ||
           uiLanguage.startsWith(QLatin1String("zh_"));
}

// Installs a translator that load filled; the translator belongs to app either way.
bool installLoaded(QCoreApplication *app, const std::function<bool(QTranslator *)> &load)
{
    auto *translator = new QTranslator(app);
    if (!load(translator)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace

UiLanguage::Language UiLanguage::forLocale(const QString &localeName,
                                           const QStringList &uiLanguages)
{
    if (localeName == QLatin1String("C") || localeName == QLatin1String("POSIX"))
        return Chinese;
    if (uiLanguages.isEmpty())
        return localeName.isEmpty() || isChinese(localeName) ? Chinese : English;
    return isChinese(uiLanguages.first()) ? Chinese : English;
}

UiLanguage::Language UiLanguage::fromSystem()
{
    const QLocale system = QLocale::system();
    return forLocale(system.name(), system.uiLanguages());
}

std::optional<UiLanguage::Language> UiLanguage::fromName(const QString &name)
{
    if (name == QLatin1String("zh"))
        return Chinese;
    if (name == QLatin1String("en"))
        return English;
    return std::nullopt;
}

bool UiLanguage::install(Language language, QCoreApplication *app)
{
    if (language == English)
        return installLoaded(app, &TranslationCatalogue::loadEnglish);
    // Qt's texts in the system's own Chinese (Traditional where it asks for it), else Simplified
    // like the program's.
    const QLocale system = QLocale::system();
    const QLocale chinese = fromSystem() == Chinese && system.language() == QLocale::Chinese
                                ? system
                                : QLocale(QLocale::Chinese, QLocale::China);
    auto qtCatalogue = [&chinese](const QString &name) {
        return [&chinese, name](QTranslator *translator) {
            return TranslationCatalogue::loadQt(translator, name, chinese);
        };
    };
    const bool loaded = installLoaded(app, qtCatalogue(QStringLiteral("qtbase")));
    // The serial port's error texts have a catalogue of their own in some Qt versions.
    installLoaded(app, qtCatalogue(QStringLiteral("qtserialport")));
    return loaded;
}
