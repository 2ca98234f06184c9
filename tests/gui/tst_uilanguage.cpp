// The window's language: how it follows the system and --lang, and Qt's own texts in Chinese.

#include "app/uilanguage.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace
{

// One character from U+4E00 to U+9FFF, the main block of Chinese characters, is enough. Chinese
// punctuation does not count, and an empty text gives false.
bool hasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

} // namespace

class TestUiLanguage : public QObject
{
    Q_OBJECT

private slots:
    void forLocale_data();
    void forLocale();
    void fromName_data();
    void fromName();
    void plainLocaleIsChinese();
    void qtTextsInChinese();
};

void TestUiLanguage::forLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<bool>("english");

    // The rows fix an order: a plain locale decides alone, then the first UI language, and the
    // locale's own name only when the list is empty.
    QTest::newRow("C") << "C" << QStringList{"C"} << false;
    QTest::newRow("POSIX, nothing else") << "POSIX" << QStringList{} << false;
    // As with gettext, LANGUAGE does not count in the plain locale.
    QTest::newRow("C with LANGUAGE=de") << "C" << QStringList{"de", "de-DE"} << false;
    QTest::newRow("English") << "en_US" << QStringList{"en-US", "en", "en-Latn-US"} << true;
    QTest::newRow("German") << "de_DE" << QStringList{"de-DE", "de"} << true;
    QTest::newRow("Simplified Chinese") << "zh_CN" << QStringList{"zh-CN", "zh"} << false;
    QTest::newRow("Traditional Chinese") << "zh_TW" << QStringList{"zh-TW", "zh-Hant-TW"} << false;
    QTest::newRow("Chinese first in LANGUAGE")
        << "de_DE" << QStringList{"zh-CN", "zh", "de", "de-DE"} << false;
    // The locale is Chinese here, yet the first entry of the list wins.
    QTest::newRow("Chinese second in LANGUAGE")
        << "zh_CN" << QStringList{"en-GB", "en", "zh-CN"} << true;
    QTest::newRow("no UI languages, English locale") << "en_GB" << QStringList{} << true;
}

void TestUiLanguage::forLocale()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, uiLanguages);
    QFETCH(bool, english);
    QCOMPARE(UiLanguage::forLocale(locale, uiLanguages),
             english ? UiLanguage::English : UiLanguage::Chinese);
}

void TestUiLanguage::fromName_data()
{
    QTest::addColumn<QString>("name");
    // An int rather than the enum, so that -1 fits beside the languages; the check below relies on
    // both having values of 0 or more.
    QTest::addColumn<int>("language"); // -1 for none
    QTest::newRow("zh") << "zh" << int(UiLanguage::Chinese);
    QTest::newRow("en") << "en" << int(UiLanguage::English);
    QTest::newRow("upper case") << "EN" << -1;
    QTest::newRow("a locale name") << "en_US" << -1;
    QTest::newRow("another language") << "fr" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestUiLanguage::fromName()
{
    QFETCH(QString, name);
    QFETCH(int, language);
    const std::optional<UiLanguage::Language> parsed = UiLanguage::fromName(name);
    QCOMPARE(parsed.has_value(), language >= 0);
    if (parsed)
        QCOMPARE(int(*parsed), language);
}

// The test runs in the C.UTF-8 locale, like CI and scripts.
void TestUiLanguage::plainLocaleIsChinese()
{
    // fromSystem() takes no arguments, so this result depends on the environment the test is
    // started in.
    QCOMPARE(UiLanguage::fromSystem(), UiLanguage::Chinese);
}

// With the Chinese window, Qt's own dialogs and menus speak Chinese as well.
void TestUiLanguage::qtTextsInChinese()
{
    // Comes before any widget is made, so that the dialog and the menu are built with the Chinese
    // texts in place. It is not undone, which disturbs no other test because this slot runs last.
    QVERIFY(UiLanguage::install(UiLanguage::Chinese, qApp));

    QFileDialog dialog(nullptr, QStringLiteral("请选择 App 程序文件"));
    // A native dialog would have no child widgets for findChild() to reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The name is the one Qt gives the label inside its own dialog.
    auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QVERIFY2(hasChinese(lookIn->text()), qPrintable(lookIn->text()));
    QStringList buttons;
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        buttons << button->text();
    // One Chinese button is enough; on failure the message shows all the texts, split by a bar.
    QVERIFY2(std::any_of(buttons.cbegin(), buttons.cend(), hasChinese),
             qPrintable(buttons.join(QLatin1Char('|'))));

    QLineEdit edit;
    // The caller owns the menu that Qt returns. Declared after the line edit, it is destroyed
    // before it.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QList<QAction *> actions = menu->actions();
    QVERIFY(!actions.isEmpty());
    QVERIFY2(hasChinese(actions.first()->text()), qPrintable(actions.first()->text()));
}

QTEST_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
