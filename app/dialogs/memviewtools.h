#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class HexTextEdit;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The memory viewer's tools, under its read row: go to an address (Ctrl+G), find bytes or text
// forwards and backwards (Ctrl+F, F3, Shift+F3), compare the bytes shown with a file (the bytes
// that differ marked, the first one named) and 8, 16 or 32 bytes a line. The searching and
// comparing are the core's (ByteSearch, ByteComparison); this is their face.
class MemViewTools : public QWidget
{
    Q_OBJECT

public:
    // Asks for a file to compare with: (parent, caption, start path) -> path, empty if cancelled.
    using OpenFileDialog =
        std::function<QString(QWidget *, const QString &caption, const QString &startPath)>;
    // Defaults to the platform's open-file dialog; tests put their own function here.
    static OpenFileDialog openFileDialog;

    // Works on text; the message label goes where the viewer puts it.
    explicit MemViewTools(HexTextEdit *text, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return message; }

    // The input row for an address or for bytes to find, opened and focused.
    void showGoTo();
    void showFind();
    // Closes the input row; false when it was not open.
    bool closeBar();

    // The next or the previous place of what the find row holds.
    void findNext(bool forward);
    // Goes to the address the row holds; an address outside the bytes shown becomes the start of
    // the next read, when the read row can take it (addressForRead).
    void goTo();
    // Compares the bytes shown with the file at path.
    void compareWith(const QString &path);

    // The tools' message now ("在 0x1F800010 找到", "有 3 个字节不同，…").
    QString messageText() const;

signals:
    // An address outside the bytes shown, for the next read.
    void addressForRead(quint32 address);

private:
    void say(const QString &text);
    void askAndCompare();
    // What the find row holds, as bytes; empty (and said) when it holds none.
    std::optional<QByteArray> wanted();

    HexTextEdit *text = nullptr;
    QWidget *bar = nullptr;
    QLabel *barLabel = nullptr;
    QLineEdit *barEdit = nullptr;
    QComboBox *modeCombo = nullptr;
    QPushButton *previousBtn = nullptr;
    QPushButton *nextBtn = nullptr;
    QComboBox *lineCombo = nullptr;
    QLabel *message = nullptr;
    bool finding = false; // the row is the find row, not the address row
};
