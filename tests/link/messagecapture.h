#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

// Collects the log lines written while it exists, from any thread, instead of printing them.
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList lines() const;
    // Lines of warning level and above.
    QStringList warnings() const;
    int count(const QString &line) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    struct Line {
        QtMsgType type;
        QString text;
    };
    mutable QMutex mutex;
    QList<Line> captured;
    QtMessageHandler previous = nullptr;
};
