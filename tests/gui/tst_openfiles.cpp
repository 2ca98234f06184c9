// Image files named on the window's command line (or by a file manager through the desktop entry)
// land in the image list as if added with the add button; a job file opens.

#include "app/bootldrtool.h"
#include "protocol/commands.h"
#include "tests/operations/imagewriter.h"
#include "tests/support/testsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

class TestOpenFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesLandInTheImageList();
    void jobFileOpens();

private:
    QTemporaryDir dir;
};

void TestOpenFiles::initTestCase()
{
    QVERIFY(dir.isValid());
    useSettingsIn(dir.filePath(QStringLiteral("settings")));
}

void TestOpenFiles::filesLandInTheImageList()
{
    // A raw file placed by its name, and a HEX file with one run of data in Flash.
    const QString raw = dir.filePath(QStringLiteral("app_0x2000.bin"));
    const QString hex = dir.filePath(QStringLiteral("fw.hex"));
    QFile rawFile(raw);
    QVERIFY(rawFile.open(QIODevice::WriteOnly));
    rawFile.write(QByteArray(100, 'x'));
    rawFile.close();
    QFile hexFile(hex);
    QVERIFY(hexFile.open(QIODevice::WriteOnly));
    hexFile.write(writeIntelHex({{FlashBaseAddress + 0x4000, QByteArray(300, 'y')}}));
    hexFile.close();

    BootldrTool window;
    window.show();
    window.openImageFiles({raw, hex});
    QAbstractItemModel *rows = part<QTableView>(window, "binsTable")->model();
    QTRY_COMPARE(rows->rowCount(), 2);
    QStringList files;
    QStringList addresses;
    for (int row = 0; row < rows->rowCount(); ++row) {
        addresses << rows->index(row, 1).data().toString();
        files << rows->index(row, 2).data().toString();
    }
    QVERIFY2(files.join(' ').contains("app_0x2000.bin") && files.join(' ').contains("fw.hex"),
             qPrintable(files.join(' ')));
    QVERIFY2(addresses.join(' ').contains("10002000", Qt::CaseInsensitive) &&
                 addresses.join(' ').contains("10004000", Qt::CaseInsensitive),
             qPrintable(addresses.join(' ')));
}

void TestOpenFiles::jobFileOpens()
{
    // A job file, as a file manager hands it over through its MIME type: the job opens.
    const QString raw = dir.filePath(QStringLiteral("cal.bin"));
    QFile rawFile(raw);
    QVERIFY(rawFile.open(QIODevice::WriteOnly));
    rawFile.write(QByteArray(64, 'c'));
    rawFile.close();
    const QString job = dir.filePath(QStringLiteral("line.bljob"));
    QFile jobFile(job);
    QVERIFY(jobFile.open(QIODevice::WriteOnly));
    jobFile.write("{\"bootldr_job\": 1, \"images\": [{\"file\": \"cal.bin\", "
                  "\"address\": \"0x1F800100\"}], \"verify\": true}\n");
    jobFile.close();

    BootldrTool window;
    window.show();
    window.openImageFiles({job});
    QAbstractItemModel *rows = part<QTableView>(window, "binsTable")->model();
    QTRY_COMPARE(rows->rowCount(), 1);
    QVERIFY(rows->index(0, 2).data().toString().contains("cal.bin"));
    QVERIFY(rows->index(0, 1).data().toString().contains("1F800100", Qt::CaseInsensitive));
}

QTEST_MAIN(TestOpenFiles)
#include "tst_openfiles.moc"
