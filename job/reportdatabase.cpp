/*
 * Writes job records to one SQLite table and reads them back, through a Qt SQL connection. append
 * opens the connection on demand, takes the write lock, lets ensureTable make or check the table,
 * inserts, then commits or rolls back. read opens the same way and selects the known columns that
 * the table has. Failed statements go through reason(), which turns SQLite's result code into a
 * text for the user and tells a held lock from other failures. The error pointers must not be
 * null; busy may be.
 */
#include "job/reportdatabase.h"

#include "job/filelock.h"
#include "job/jobreport.h"
#include "operations/systemerrortext.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <cstring>

namespace
{

const QString Driver = QStringLiteral("QSQLITE");
// The length is given because the sixteenth byte is a zero that belongs to the signature.
const QByteArray Magic("SQLite format 3\0", 16); // the first bytes of every SQLite database

// SQLite's result codes that say more than its English text.
constexpr int SqliteReadOnly = 8;
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteFull = 13;
constexpr int SqliteNotADatabase = 26;

QAtomicInteger<quint64> connections; // numbers the connections of this process

QString table()
{
    return QLatin1String(ReportDatabase::Table);
}

} // namespace

// Qt keeps connections by name for the whole process, so two objects on one file still need two
// names; the atomic counter gives them even when threads construct at once.
ReportDatabase::ReportDatabase(const QString &path, int busyMs, bool readOnly)
    : file(path),
      connection(QStringLiteral("bootldr-report-%1").arg(connections.fetchAndAddRelaxed(1))),
      busyMs(busyMs), readOnly(readOnly)
{
}

ReportDatabase::~ReportDatabase()
{
    if (!QSqlDatabase::contains(connection))
        return;
    // The handle from database() is a temporary, gone by the end of this statement. removeDatabase
    // needs that: Qt warns of a connection still in use while a handle lives.
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

bool ReportDatabase::mayBeDatabase(const QString &path)
{
    QFile database(path);
    if (!database.exists() || database.size() == 0)
        return true;
    return database.open(QIODevice::ReadOnly) && database.read(Magic.size()) == Magic;
}

QString ReportDatabase::reason(const QSqlError &failure, bool *busy) const
{
    bool ok = false;
    // The code comes as text; when it is no number, ok stays false and the driver's own text is
    // used below.
    const int code = failure.nativeErrorCode().toInt(&ok);
    const bool held = ok && (code == SqliteBusy || code == SqliteLocked);
    if (busy)
        *busy = held;
    if (held)
        return lockWaitFailure(busyMs);
    // The system's reason, as the other formats give it (JobReport::failure translates it).
    if (ok && code == SqliteFull)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    if (ok && code == SqliteReadOnly)
        return QString::fromLocal8Bit(std::strerror(EACCES));
    if (ok && code == SqliteNotADatabase)
        return QCoreApplication::translate("Job", "不是 SQLite 数据库");
    const QString text = failure.databaseText().isEmpty() ? failure.text() : failure.databaseText();
    return SystemErrorText::forFile(file, text);
}

bool ReportDatabase::open(QString *error, bool *busy)
{
    // Cleared first, since the refusals below return without setting it.
    if (busy)
        *busy = false;
    if (!QSqlDatabase::isDriverAvailable(Driver)) {
        *error = QCoreApplication::translate("Job", "缺少 Qt 的 SQLite 驱动（Debian 的 %1 软件包）")
                     .arg(QT_VERSION_MAJOR == 5 ? QStringLiteral("libqt5sql5-sqlite")
                                                : QStringLiteral("libqt6sql6-sqlite"));
        return false;
    }
    const QFileInfo info(file);
    if (info.exists() && !info.isFile()) {
        *error = QCoreApplication::translate("Job", "不是普通文件");
        return false;
    }
    if (!mayBeDatabase(file)) {
        *error = QCoreApplication::translate("Job", "不是 SQLite 数据库");
        return false;
    }
    // mayBeDatabase accepts a missing file, which suits a writer. A reader must not create one, so
    // it is refused here with the system's own reason.
    if (readOnly && !info.exists()) {
        *error = SystemErrorText::forFile(file, SystemErrorText::forCode(ENOENT));
        return false;
    }
    // An earlier call may have registered the name, even if its open failed; the handle is then
    // fetched again rather than added twice.
    QSqlDatabase database = QSqlDatabase::contains(connection)
                                ? QSqlDatabase::database(connection, false)
                                : QSqlDatabase::addDatabase(Driver, connection);
    if (database.isOpen())
        return true;
    database.setDatabaseName(file);
    // Qt applies these options when the connection opens, so they are set before open(): a busyMs
    // of 500 gives QSQLITE_BUSY_TIMEOUT=500.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    database.setConnectOptions(options);
    if (!database.open()) {
        *error = reason(database.lastError(), busy);
        return false;
    }
    return true;
}

bool ReportDatabase::ensureTable(QStringList *columns, QString *error, bool *busy)
{
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    QStringList definitions;
    for (const QString &column : JobReport::columns())
        definitions << column + (JobReport::integerColumn(column) ? QStringLiteral(" INTEGER")
                                                                  : QStringLiteral(" TEXT"));
    QSqlQuery create(database);
    if (!create.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                         .arg(table(), definitions.join(QStringLiteral(", "))))) {
        *error = reason(create.lastError(), busy);
        return false;
    }
    // A table made by an older version may lack columns: records go into those it has.
    const QSqlRecord record = database.record(table());
    columns->clear();
    for (const QString &column : JobReport::columns())
        if (record.indexOf(column) >= 0)
            columns->append(column);
    // IF NOT EXISTS leaves a foreign table of the same name untouched, so a missing time column is
    // the sign that the table is not a report's.
    if (!columns->contains(QStringLiteral("time"))) {
        *error = QCoreApplication::translate("Job", "表 %1 不是报告的记录表").arg(table());
        return false;
    }
    return true;
}

bool ReportDatabase::append(const QHash<QString, QVariant> &values, QString *error, bool *busy)
{
    if (!open(error, busy))
        return false;
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    // IMMEDIATE: the write lock is taken (or waited for) first, so that two writers never both
    // read and then fail to write.
    QSqlQuery begin(database);
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        *error = reason(begin.lastError(), busy);
        return false;
    }
    QStringList columns;
    bool done = ensureTable(&columns, error, busy);
    // prepare() passes no values: the transaction then just makes or checks the table and commits.
    if (done && !values.isEmpty()) {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        QSqlQuery insert(database);
        // With the columns time and job the statement is INSERT INTO records (time, job) VALUES
        // (?, ?). The values are bound in the same order as the columns; a column without a value
        // gets an invalid QVariant, stored as NULL.
        done = insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table(), columns.join(QStringLiteral(", ")),
                                       marks.join(QStringLiteral(", "))));
        for (const QString &column : qAsConst(columns))
            insert.addBindValue(values.value(column));
        if (!done || !insert.exec()) {
            *error = reason(insert.lastError(), busy);
            done = false;
        }
    }
    QSqlQuery end(database);
    if (done && !end.exec(QStringLiteral("COMMIT"))) {
        *error = reason(end.lastError(), busy);
        done = false;
    }
    // The reason was taken from end before this exec replaces its error. A COMMIT refused because
    // of a lock leaves the transaction open, and without the rollback the next BEGIN on this
    // connection would fail.
    if (!done)
        end.exec(QStringLiteral("ROLLBACK")); // never half a record
    return done;
}

bool ReportDatabase::prepare(QString *error, bool *busy)
{
    return append({}, error, busy);
}

bool ReportDatabase::read(QList<QHash<QString, QString>> *rows, QString *error)
{
    if (!open(error, nullptr))
        return false;
    QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (QFileInfo(file).size() == 0)
        return true; // a report made but never written
    const QSqlRecord record = database.record(table());
    QStringList columns;
    for (const QString &column : JobReport::columns())
        if (record.indexOf(column) >= 0)
            columns << column;
    // record() gives an empty record for a missing table and for a failed lookup alike; lastError
    // tells them apart.
    if (!columns.contains(QStringLiteral("time"))) {
        *error = database.lastError().isValid()
                     ? reason(database.lastError(), nullptr)
                     : QCoreApplication::translate("Job", "没有报告的记录表 %1").arg(table());
        return false;
    }
    QSqlQuery select(database);
    select.setForwardOnly(true);
    if (!select.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                         .arg(columns.join(QStringLiteral(", ")), table()))) {
        *error = reason(select.lastError(), nullptr);
        return false;
    }
    while (select.next()) {
        QHash<QString, QString> row;
        for (int i = 0; i < columns.size(); ++i)
            row.insert(columns.at(i), select.value(i).toString());
        rows->append(row);
    }
    // next() returns false at the end and on an error alike; without this check a report cut short
    // would pass as complete.
    if (select.lastError().isValid()) {
        *error = reason(select.lastError(), nullptr);
        return false;
    }
    return true;
}
