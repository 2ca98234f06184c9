#include "app/uilanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace
{

bool isChinese(const QString &uiLanguage)
{
    return uiLanguage == QLatin1String("zh") || uiLanguage.startsWith(QLatin1String("zh-")) ||
           uiLanguage.startsWith(QLatin1String("zh_"));
}

QString qtTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

// Loads one catalogue and installs it; the translator belongs to app either way.
bool installCatalogue(QCoreApplication *app, const QLocale &locale, const QString &name,
                      const QString &folder)
{
    auto *translator = new QTranslator(app);
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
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
    if (language == English) {
        Q_INIT_RESOURCE(bootldr_i18n);
        return installCatalogue(app, QLocale(QLocale::English), QStringLiteral("bootldr"),
                                QStringLiteral(":/i18n"));
    }
    // Qt's texts in the system's own Chinese (Traditional where it asks for it), else Simplified
    // like the program's.
    const QLocale system = QLocale::system();
    const QLocale chinese = fromSystem() == Chinese && system.language() == QLocale::Chinese
                                ? system
                                : QLocale(QLocale::Chinese, QLocale::China);
    const QString folder = qtTranslationsPath();
    bool loaded = installCatalogue(app, chinese, QStringLiteral("qtbase"), folder);
    // The serial port's error texts have a catalogue of their own in some Qt versions.
    installCatalogue(app, chinese, QStringLiteral("qtserialport"), folder);
    return loaded;
}
