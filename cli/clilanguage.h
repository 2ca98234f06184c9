#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTranslator;

// The one language of a run of bootldr. English, unless the locale's first UI language is Chinese
// (LANGUAGE's first entry, else LC_ALL, LC_MESSAGES or LANG, as Qt reads them); --lang en|zh
// chooses. The texts are written in Chinese in the sources, the engine's and the image loader's
// as well as the tool's own; their English is the window's catalogue, the same one for both.
//
// An object of this class gives its language to the texts of the process while it lives: the
// English catalogue for English, Qt's own Chinese texts (its command-line parser's) for Chinese,
// and the C library's messages (the system's reasons) in English for an English run.
class CliLanguage
{
public:
    enum class Language { English, Chinese };

    static Language forEnvironment(const QProcessEnvironment &environment);
    // "en" or "zh", as given to --lang; anything else gives nothing.
    static std::optional<Language> fromName(const QString &name);

    explicit CliLanguage(Language language);
    ~CliLanguage();
    CliLanguage(const CliLanguage &) = delete;
    CliLanguage &operator=(const CliLanguage &) = delete;

private:
    void install(const std::function<bool(QTranslator *)> &load);

    std::vector<std::unique_ptr<QTranslator>> translators;
    std::optional<QByteArray> messagesLocale; // the C library's LC_MESSAGES before, to restore
};
