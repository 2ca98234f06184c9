/*
 * Chooses the language of the messages and keeps it in force for the lifetime of a CliLanguage
 * object. The texts in the source are Chinese, so English needs a catalogue, while Chinese needs
 * only Qt's own texts. The destructor undoes both the translators and the change of locale.
 */
#include "cli/clilanguage.h"

#include "translationcatalogue.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

#include <clocale>

CliLanguage::Language CliLanguage::forEnvironment(const QProcessEnvironment &environment)
{
    // Only the first entry that is not empty counts: ":zh_CN:en" gives Chinese, but "fr:zh" gives
    // English.
    QString first = environment.value(QStringLiteral("LANGUAGE"))
                        .section(QLatin1Char(':'), 0, 0, QString::SectionSkipEmpty);
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!first.isEmpty())
            break;
        first = environment.value(QLatin1String(variable));
    }
    // The character after "zh" is checked, so that a longer name that merely begins with these
    // letters does not match.
    const bool chinese = first == QLatin1String("zh") || first.startsWith(QLatin1String("zh_")) ||
                         first.startsWith(QLatin1String("zh-")) ||
                         first.startsWith(QLatin1String("zh."));
    return chinese ? Language::Chinese : Language::English;
}

std::optional<CliLanguage::Language> CliLanguage::fromName(const QString &name)
{
    if (name == QLatin1String("en"))
        return Language::English;
    if (name == QLatin1String("zh"))
        return Language::Chinese;
    return std::nullopt;
}

CliLanguage::CliLanguage(Language language)
{
    if (language == Language::English) {
        install(&TranslationCatalogue::loadEnglish);
        // The system's reasons (strerror) in English too, whatever the locale.
        if (const char *before = std::setlocale(LC_MESSAGES, nullptr)) {
            // Copied at once, because the next setlocale() call may overwrite the string this
            // pointer refers to.
            messagesLocale = QByteArray(before);
            std::setlocale(LC_MESSAGES, "C");
        }
    } else {
        // Qt's own texts (its command-line parser's refusals) in Chinese too.
        install([](QTranslator *translator) {
            return TranslationCatalogue::loadQt(translator, QStringLiteral("qtbase"),
                                                QLocale(QLocale::Chinese, QLocale::China));
        });
    }
}

CliLanguage::~CliLanguage()
{
    for (const auto &translator : translators)
        QCoreApplication::removeTranslator(translator.get());
    // Set only when the constructor changed the locale, so the Chinese case leaves it alone.
    if (messagesLocale)
        std::setlocale(LC_MESSAGES, messagesLocale->constData());
}

void CliLanguage::install(const std::function<bool(QTranslator *)> &load)
{
    auto translator = std::make_unique<QTranslator>();
    // Qt does not take ownership, so an installed translator is kept in the list. One that fails
    // to load or install is dropped, and its texts stay untranslated.
    if (load(translator.get()) && QCoreApplication::installTranslator(translator.get()))
        translators.push_back(std::move(translator));
}
