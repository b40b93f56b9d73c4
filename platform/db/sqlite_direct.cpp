#include "platform/db/sqlite_direct.h"
#include "platform/db/data_source.h"
#include "platform/db/clock_text.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace platform::db::sqlitedirect {

using datasource::attributesOf;
using datasource::profile;
using clock_text::digits;
using clock_text::moment;
using clock_text::TimeText;
using clock_text::timeOfDay;

namespace {

bool isSqliteDriver(const QString &driver) { return datasource::engineOf(driver) == datasource::Engine::Sqlite; }

bool yes(const QString &v)
{
    // Accepts "yes", "true" or "on" in any case, or exactly "1"; anything else, the empty text
    // included, reads as no, so an absent FKSupport leaves foreign keys off and an absent NoCreat
    // leaves create on.
    return v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1")
           || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || v.compare(QLatin1String("on"), Qt::CaseInsensitive) == 0;
}

// A pragma's value as given, or nothing when it holds anything but a word: it goes into the text
// of a statement.
QByteArray word(const QString &v)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(v).hasMatch() ? v.toLatin1() : QByteArray();
}

QString stateOf(int extended)
{
    // The specific constraint kinds are checked first; any other code is only told apart by its
    // low byte.
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("23505");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("23502");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("23503");
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("23514");
    }
    // The low 8 bits of an extended code are its primary result code, so every other constraint
    // subtype gives 23000 and every non-constraint code HY000.
    return (extended & 0xff) == SQLITE_CONSTRAINT ? QStringLiteral("23000") : QStringLiteral("HY000");
}

// "yyyy-mm-dd" (month and day of one or two digits, blanks around) with an optional time of day
// after a blank or a "T".
bool parseDateTime(const char *p, qsizetype n, QDate *date, int *ms)
{
    // Blanks are trimmed at both ends before the positional checks, so index 4 is the first dash
    // of the trimmed text.
    while (n > 0 && *p == ' ') {
        ++p;
        --n;
    }
    while (n > 0 && p[n - 1] == ' ')
        --n;
    // Eight characters is the shortest form ("yyyy-m-d"); anything shorter, or without the dash
    // after four characters, fails.
    if (n < 8 || p[4] != '-')
        return false;
    const int y = digits(p, 4);
    qsizetype i = 5;
    // Reads one or two digits at i and moves i past them, or gives -1 when no digit stands there;
    // ranges are not checked here but are handed to moment.
    auto part = [&] {
        int v = -1;
        if (i < n && p[i] >= '0' && p[i] <= '9') {
            v = p[i++] - '0';
            if (i < n && p[i] >= '0' && p[i] <= '9')
                v = v * 10 + (p[i++] - '0');
        }
        return v;
    };
    const int mo = part();
    if (i >= n || p[i++] != '-')
        return false;
    const int d = part();
    const char *time = nullptr;
    // After the day only a blank or a "T" may follow, and time points just past it; with nothing
    // after the day, time stays null.
    if (i < n) {
        if (p[i] != ' ' && p[i] != 'T')
            return false;
        time = p + i + 1;
    }
    // The time's length is whatever follows the separator, n - i - 1.
    return moment(y, mo, d, time, n - i - 1, TimeText::Stored, date, ms);
}

// A text that is a whole number as the driver reads it into a double: all of it, nothing else.
bool textReal(sqlite3_value *cell, double *value)
{
    // Null or empty text fails at once.
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(cell));
    if (!p || !*p)
        return false;
    char *end = nullptr;
    // strtod skips leading whitespace itself; the loop below allows trailing blanks and tabs, so "
    // 12.5 " gives 12.5 while "12abc" or a lone blank fails.
    const double v = std::strtod(p, &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (end == p || (end && *end))
        return false;
    *value = v;
    return true;
}

} // namespace

bool settingsFor(const QString &connectString, Settings *out)
{
    QHash<QString, QString> attrs = attributesOf(connectString);
    QString driver = attrs.value(QStringLiteral("driver"));
    const QString dsn = attrs.value(QStringLiteral("dsn"));
    // A DRIVER attribute wins; only without one is the DSN's Driver entry read from odbc.ini.
    if (driver.isEmpty() && !dsn.isEmpty()) {
        driver = profile(dsn, "Driver", "odbc.ini");
        if (!isSqliteDriver(driver))
            return false;
        // Keys are looked up in lower case, as the rest of this function reads them; a value
        // already in the connection string is kept, and only missing ones come from the
        // definition.
        for (const char *key : {"Database", "Timeout", "JournalMode", "SyncPragma", "FKSupport", "NoCreat"}) {
            const QString k = QString::fromLatin1(key).toLower();
            if (!attrs.contains(k))
                attrs.insert(k, profile(dsn, key, "odbc.ini"));
        }
    } else if (!isSqliteDriver(driver)) {
        return false;
    }
    Settings s;
    s.file = attrs.value(QStringLiteral("database"));
    bool ok = false;
    // A non-numeric or negative Timeout leaves the default wait from Settings.
    const int timeout = attrs.value(QStringLiteral("timeout")).toInt(&ok);
    if (ok && timeout >= 0)
        s.timeoutMs = timeout;
    s.journalMode = word(attrs.value(QStringLiteral("journalmode")));
    s.synchronous = word(attrs.value(QStringLiteral("syncpragma")));
    s.foreignKeys = yes(attrs.value(QStringLiteral("fksupport")));
    s.create = !yes(attrs.value(QStringLiteral("nocreat")));
    *out = s;
    return true;
}

Diagnosis diagnose(sqlite3 *db, int rc)
{
    Diagnosis out;
    // With no connection there is no recorded code, and the given rc stands alone.
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    // The connection's own code when it speaks of this failure; a code it never recorded (a
    // failure found before SQLite ran anything) stands as given.
    const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
    // The connection's message is used only when its recorded code is this failure; otherwise
    // SQLite's generic text for rc.
    const char *msg = db && (extended & 0xff) == (rc & 0xff) ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // The number in parentheses is the primary code (low byte), whatever subtype was recorded.
    out.text = QStringLiteral("[SQLite]%1 (%2)").arg(QString::fromUtf8(msg)).arg(code & 0xff);
    out.state = stateOf(code);
    // A constraint failure raised in a trigger's words (RAISE(ABORT, 'UNIQUE constraint failed: …'))
    // carries no kind in its code; its words name the kind, as they do through the driver.
    if (out.state == QLatin1String("23000"))
        out.state = constraintState(out.text);
    // The native code keeps the full extended code; mayHaveRolledBack masks it again.
    out.native = code;
    return out;
}

QString constraintState(const QString &text)
{
    // SQLite's words for each kind, as it has written them since 3.8.
    static const struct { const char *words; const char *state; } kinds[] = {
        {"UNIQUE constraint failed", "23505"},
        {"PRIMARY KEY must be unique", "23505"},
        {"is not unique", "23505"},
        {"are not unique", "23505"},
        {"NOT NULL constraint failed", "23502"},
        {"FOREIGN KEY constraint failed", "23503"},
        {"CHECK constraint failed", "23514"},
    };
    // Phrases are tried in order and the first found wins; text naming no known phrase stays the
    // generic 23000.
    for (const auto &k : kinds)
        if (text.contains(QLatin1String(k.words)))
            return QString::fromLatin1(k.state);
    return QStringLiteral("23000");
}

bool mayHaveRolledBack(long native)
{
    // Masked to the primary code, so every extended subtype, such as each I/O error, counts as its
    // primary kind.
    switch (native & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

namespace {

// A database made in a folder whose files keep the folder's group (set-group-ID, as the package
// makes /var/lib/quillon) is for every cashier of that group, whoever made it with whatever umask:
// it is made readable and writable by the group, and by no one else. SQLite makes its journal,
// its write-ahead log and its shared-memory index with the mode of the database file, so they
// follow.
void shareWithFolderGroup(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    struct stat info = {};
    // A failed stat, a folder without the set-group-ID bit, or a failed chmod leaves the file with
    // the mode it was made with.
    if (::stat(folder.constData(), &info) == 0 && (info.st_mode & S_ISGID))
        ::chmod(path.constData(), 0660);
}

} // namespace

int open(const Settings &settings, sqlite3 **db, Diagnosis *why)
{
    *db = nullptr;
    sqlite3 *h = nullptr;
    // NOMUTEX leaves the connection without SQLite's own locking, which rests on each connection
    // staying on one thread.
    const int flags = SQLITE_OPEN_READWRITE | (settings.create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    // Checked before opening, since opening with CREATE makes the file; only a file made by this
    // call gets its mode changed.
    const bool existed = QFileInfo::exists(settings.file);
    // An empty name never reaches SQLite: h stays null, so diagnose reports CANTOPEN from rc
    // alone.
    int rc = settings.file.isEmpty() ? SQLITE_CANTOPEN
                                     : sqlite3_open_v2(settings.file.toUtf8().constData(), &h, flags, nullptr);
    if (rc == SQLITE_OK && !existed)
        shareWithFolderGroup(settings.file);
    // Closing also frees the handle SQLite may hand back from a failed open; closing a null handle
    // does nothing.
    auto failed = [&](int code) {
        *why = diagnose(h, code);
        if (settings.file.isEmpty())
            why->text = QStringLiteral("[SQLite]数据源没有指定数据库文件 (14)");
        sqlite3_close_v2(h);
        return code;
    };
    if (rc != SQLITE_OK) {
        // The code failed returns is already in rc; the text may still be replaced just below.
        failed(rc);
        // Told in the user's words: an empty file made here would only fail at the first table.
        if (!settings.create && rc == SQLITE_CANTOPEN && !QFileInfo::exists(settings.file))
            why->text = QStringLiteral("数据库文件 %1 不存在。本程序不建立数据库：请管理员先用 quillon-dbinit 建立它"
                                       "（quillon-dbinit --connect DSN=Quillon），再启动本程序。")
                            .arg(settings.file);
        return rc;
    }
    // Extended codes are switched on so diagnose and stateOf can tell constraint kinds apart.
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, settings.timeoutMs);
    QByteArray setup;
    if (!settings.journalMode.isEmpty())
        setup += "PRAGMA journal_mode = " + settings.journalMode + ";";
    setup += "PRAGMA synchronous = " + (settings.synchronous.isEmpty() ? QByteArray("NORMAL") : settings.synchronous) + ";";
    if (settings.foreignKeys)
        setup += "PRAGMA foreign_keys = ON;";
    rc = sqlite3_exec(h, setup.constData(), nullptr, nullptr, nullptr);
    // On a failed setup the handle is closed and *db stays null.
    if (rc != SQLITE_OK)
        return failed(rc);
    *db = h;
    return SQLITE_OK;
}

int bind(sqlite3_stmt *stmt, const QVariantList &params)
{
    // Values beyond the statement's markers are not used, as the driver leaves them.
    const qsizetype n = std::min<qsizetype>(params.size(), sqlite3_bind_parameter_count(stmt));
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant &v = params.at(i);
        // SQLite numbers its markers from 1.
        const int no = int(i + 1);
        int rc;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(stmt, no);
        } else {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, no, v.toDouble());
                break;
            case QMetaType::Int: case QMetaType::UInt: case QMetaType::Long: case QMetaType::ULong:
            case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
            case QMetaType::UShort: case QMetaType::Bool:
                // Bool binds as 0 or 1.
                rc = sqlite3_bind_int64(stmt, no, v.toLongLong());
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                // Dates travel as date-times at 00:00:00 with their milliseconds, the one stored form.
                const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
                const QByteArray text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
                // SQLITE_TRANSIENT makes SQLite take its own copy, since text is destroyed at the
                // end of this case.
                rc = sqlite3_bind_text(stmt, no, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, no, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

ColumnInfo describe(sqlite3_stmt *stmt, int column, bool rowReady)
{
    ColumnInfo c;
    // Names are lowercased so callers match them without regard to case.
    c.name = QString::fromUtf8(sqlite3_column_name(stmt, column)).toLower();
    const char *declared = sqlite3_column_decltype(stmt, column);
    const QByteArray decl = QByteArray(declared ? declared : "").trimmed().toLower();
    auto set = [&](int sqlType, long size) {
        c.sqlType = sqlType;
        c.size = size;
    };
    // The size in "(n)" or "(n, d)", or the kind's own.
    auto sizeOr = [&](long otherwise) {
        // Takes the first number inside the parentheses: "varchar(40)" gives 40, "decimal(10, 2)"
        // gives 10; none, unreadable or not positive gives the default.
        const qsizetype open = decl.indexOf('(');
        if (open < 0)
            return otherwise;
        bool ok = false;
        const long n = decl.mid(open + 1).split(',').value(0).split(')').value(0).trimmed().toLong(&ok);
        return ok && n > 0 ? n : otherwise;
    };
    if (decl.isEmpty()) {
        // An expression: typed by what its first row holds, as the driver types it.
        const int kind = rowReady ? sqlite3_column_type(stmt, column) : SQLITE_NULL;
        if (kind == SQLITE_INTEGER)
            set(SQL_INTEGER, 10);
        else if (kind == SQLITE_FLOAT)
            set(SQL_DOUBLE, 54);
        else
            set(SQL_VARCHAR, 255);
    } else if (decl.startsWith("bigint")) {
        set(SQL_BIGINT, 20);
    } else if (decl.startsWith("smallint")) {
        set(SQL_SMALLINT, 6);
    } else if (decl.startsWith("tinyint")) {
        set(SQL_TINYINT, 4);
    } else if (decl.startsWith("int")) {
        set(SQL_INTEGER, 10);
    } else if (decl.startsWith("bit") || decl.startsWith("bool")) {
        set(SQL_BIT, 1);
    } else if (decl.startsWith("double") || decl.startsWith("float") || decl.startsWith("real")) {
        set(SQL_DOUBLE, 54);
    } else if (decl.startsWith("numeric") || decl.startsWith("decimal")) {
        set(SQL_DOUBLE, sizeOr(54));
    } else if (decl.startsWith("timestamp") || decl.startsWith("datetime")) {
        set(SQL_TYPE_TIMESTAMP, 32);
    } else if (decl.startsWith("date")) {
        set(SQL_TYPE_DATE, 10);
    } else if (decl.startsWith("time")) {
        set(SQL_TYPE_TIME, 8);
    } else if (decl.startsWith("text") || decl.startsWith("longvarchar")) {
        set(SQL_LONGVARCHAR, sizeOr(65536));
    } else if (decl.startsWith("blob")) {
        set(SQL_BINARY, 255);
    } else if (decl.contains("char")) {
        // Longer than 255 characters the driver calls a text long.
        const long size = sizeOr(255);
        set(size > 255 ? SQL_LONGVARCHAR : SQL_VARCHAR, size);
    } else {
        set(SQL_VARCHAR, 255);
    }
    // The binary type, the only one set that is not listed, becomes Other.
    switch (c.sqlType) {
    case SQL_VARCHAR: case SQL_LONGVARCHAR: c.type = ColumnType::Text; break;
    case SQL_BIGINT: case SQL_SMALLINT: case SQL_TINYINT: case SQL_INTEGER: case SQL_BIT: c.type = ColumnType::Integer; break;
    case SQL_DOUBLE: c.type = ColumnType::Real; break;
    case SQL_TYPE_TIMESTAMP: c.type = ColumnType::DateTime; break;
    case SQL_TYPE_DATE: c.type = ColumnType::Date; break;
    case SQL_TYPE_TIME: c.type = ColumnType::Time; break;
    default: c.type = ColumnType::Other; break;
    }
    return c;
}

bool real(sqlite3_value *cell, double *value)
{
    // Integers and floats read directly; text only when the whole of it is a number; blobs and
    // nulls fail.
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *value = sqlite3_value_double(cell);
        return true;
    case SQLITE_TEXT:
        return textReal(cell, value);
    default:
        return false;
    }
}

bool integer(sqlite3_value *cell, qint64 *value)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        *value = sqlite3_value_int64(cell);
        return true;
    // Floats and numeric text are cut toward zero: 2.9 gives 2, "7.5" gives 7.
    case SQLITE_FLOAT:
        *value = qint64(sqlite3_value_double(cell));
        return true;
    case SQLITE_TEXT: {
        double d = 0;
        if (!textReal(cell, &d))
            return false;
        *value = qint64(d);
        return true;
    }
    default:
        return false;
    }
}

bool dateTime(sqlite3_value *cell, QDate *date, int *msecsOfDay)
{
    // Only stored text can be a date; a number held in the column reads as null.
    if (sqlite3_value_type(cell) != SQLITE_TEXT)
        return false;
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(cell));
    return parseDateTime(p, sqlite3_value_bytes(cell), date, msecsOfDay);
}

QByteArrayView utf8(sqlite3_value *cell)
{
    const char *p = reinterpret_cast<const char *>(sqlite3_value_text(cell));
    if (!p)
        return {};
    // The view points into SQLite's own memory and lasts only until the statement steps, is reset
    // or finalized.
    return QByteArrayView(p, sqlite3_value_bytes(cell));
}

bool real(sqlite3_stmt *stmt, int column, double *value) { return real(sqlite3_column_value(stmt, column), value); }

bool integer(sqlite3_stmt *stmt, int column, qint64 *value) { return integer(sqlite3_column_value(stmt, column), value); }

bool dateTime(sqlite3_stmt *stmt, int column, QDate *date, int *msecsOfDay)
{
    return dateTime(sqlite3_column_value(stmt, column), date, msecsOfDay);
}

bool time(sqlite3_stmt *stmt, int column, QTime *out)
{
    if (sqlite3_column_type(stmt, column) != SQLITE_TEXT)
        return false;
    const char *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const qsizetype n = sqlite3_column_bytes(stmt, column);
    QDate day;
    // A bare time of day is tried first; failing that, the time part of a full date-time is taken
    // and its day thrown away.
    int ms = timeOfDay(p, n, TimeText::Stored);
    if (ms < 0 && !parseDateTime(p, n, &day, &ms))
        return false;
    // The driver's time has whole seconds.
    *out = QTime::fromMSecsSinceStartOfDay(ms - ms % 1000);
    return true;
}

QByteArrayView utf8(sqlite3_stmt *stmt, int column) { return utf8(sqlite3_column_value(stmt, column)); }

QVariant value(sqlite3_stmt *stmt, int column, ColumnType type)
{
    // A null gives an invalid QVariant whatever the column's type.
    if (sqlite3_column_type(stmt, column) == SQLITE_NULL)
        return {};
    switch (type) {
    case ColumnType::Integer: {
        qint64 v = 0;
        return integer(stmt, column, &v) ? QVariant(v) : QVariant();
    }
    case ColumnType::Real: {
        double v = 0;
        return real(stmt, column, &v) ? QVariant(v) : QVariant();
    }
    case ColumnType::Date:
    case ColumnType::DateTime: {
        QDate day;
        int ms = 0;
        if (!dateTime(stmt, column, &day, &ms))
            return {};
        // A Date column gives only the day; a DateTime column joins day and time of day.
        return type == ColumnType::Date ? QVariant(day) : QVariant(QDateTime(day, QTime::fromMSecsSinceStartOfDay(ms)));
    }
    case ColumnType::Time: {
        QTime t;
        return time(stmt, column, &t) ? QVariant(t) : QVariant();
    }
    case ColumnType::Text:
    case ColumnType::Other:
        break;
    }
    // Text and Other columns, and anything SQLite can show as text, are decoded from UTF-8.
    const QByteArrayView bytes = utf8(stmt, column);
    return QVariant(QString::fromUtf8(bytes.data(), bytes.size()));
}

} // namespace platform::db::sqlitedirect
