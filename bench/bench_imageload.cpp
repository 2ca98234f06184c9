// Loading image files: the time to read a whole Flash area (512 KiB) as Intel HEX and as
// S-record, in address order and with the records in reverse order, and the peak memory.
#include "bench/benchutil.h"
#include "operations/imageloader.h"
#include "protocol/commands.h"
#include "tests/operations/imagewriter.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

static QTextStream out(stdout);

// An S-record file with its data records in reverse order: header first, count and end last.
static QByteArray reversedRecords(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast(); // after the last "\n"
    const QByteArray header = lines.takeFirst();
    const QByteArray end = lines.takeLast();
    const QByteArray count = lines.takeLast();
    QByteArray reversed = header + '\n';
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        reversed += *it + '\n';
    return reversed + count + '\n' + end + '\n';
}

static void measure(const QTemporaryDir &dir, const QString &name, const QByteArray &text,
                    const QByteArray &expected)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        out << name << ": cannot write the file\n";
        return;
    }
    file.close();

    constexpr int Rounds = 20;
    qint64 bestNs = -1;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const ImageLoader::Result result = ImageLoader::load(path);
        const qint64 ns = clock.nsecsElapsed();
        if (!result.ok() || result.images.size() != 1 || result.images.first().bytes != expected) {
            out << name << ": loaded wrongly: " << result.error << "\n";
            return;
        }
        if (bestNs < 0 || ns < bestNs)
            bestNs = ns;
    }
    // A whole Flash area's file loads in under 100 ms: adding it feels immediate.
    const double ms = bestNs / 1e6;
    out << QStringLiteral("%1: %2 KiB of text, best of %3 loads %4 ms (%5 MiB/s of text; goal: "
                          "at most 100 ms, %6)\n")
               .arg(name, -28)
               .arg(text.size() / 1024)
               .arg(Rounds)
               .arg(ms, 0, 'f', 2)
               .arg(text.size() / (bestNs / 1e9) / (1024 * 1024), 0, 'f', 1)
               .arg(ms <= 100 ? QStringLiteral("MET") : QStringLiteral("NOT MET"));
}

int main()
{
    QTemporaryDir dir;
    QByteArray flash(int(FlashAreaSize), Qt::Uninitialized);
    for (int i = 0; i < flash.size(); i += 4)
        *reinterpret_cast<quint32 *>(flash.data() + i) = QRandomGenerator::global()->generate();
    const QMap<quint64, QByteArray> runs{{FlashBaseAddress, flash}};

    const QByteArray hex = writeIntelHex(runs);
    const QByteArray srec = writeSRecord(runs);
    measure(dir, QStringLiteral("flash.hex"), hex, flash);
    measure(dir, QStringLiteral("flash.srec"), srec, flash);
    measure(dir, QStringLiteral("flash-reversed.srec"), reversedRecords(srec), flash);
    out << "peak memory: " << procStatusKiB("VmHWM:") << " KiB (for information)\n";
    return 0;
}
