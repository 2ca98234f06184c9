#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Where the values of a JSON text stand, for refusals that name a line: QJsonDocument gives no
// positions. Every key and every array element has a path ("images[1].address"); the line of
// a path is the line of its key, or of the element's first character. Also finds a key given
// twice in one object, which QJsonDocument merges without a word.
class JsonKeyLines
{
public:
    JsonKeyLines() = default;
    // text: a JSON text that QJsonDocument accepted.
    explicit JsonKeyLines(const QByteArray &text);

    // The line (from 1) of the path; for a path the text does not hold (a missing key), the
    // line of the nearest enclosing path that it holds.
    int line(const QString &path) const;
    // The path of the first key given twice in one object, empty when there is none; its
    // second occurrence's line is line(duplicateKey()) .
    QString duplicateKey() const { return duplicate; }
    int duplicateLine() const { return duplicateAt; }

    static QString child(const QString &path, const QString &key);
    static QString element(const QString &path, int index);
    // The line (from 1) of a byte offset into text.
    static int lineAt(const QByteArray &text, qint64 offset);

private:
    void skipBlanks();
    QString readString();
    void readValue(const QString &path);
    void readObject(const QString &path);
    void readArray(const QString &path);
    void skipScalar();

    QHash<QString, int> lines;
    QString duplicate;
    int duplicateAt = 0;

    // Scanner state.
    QByteArray text;
    int pos = 0;
    int currentLine = 1;
};
