#include "platform/db/transaction.h"
#include "tests/support/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

// quillon-dbinit run as a user runs it, from a folder of its own.
namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

class Dbinit : public ::testing::Test {
protected:
    // Runs the tool with the given installation settings file (which may not exist) over the
    // workstation's file of machineSettings() and, beside them, the password variable the tool
    // once read. dataSources is the user's list of data sources, drivers the folder whose
    // odbcinst.ini registers the drivers (the project's when empty).
    Outcome dbinit(const QStringList &arguments, const QString &settings, const QString &passwordVariable = QString(),
                   const QString &dataSources = QString(), const QString &drivers = QString())
    {
        return run(QStringLiteral("quillon-dbinit"), arguments, settings, passwordVariable, dataSources, drivers);
    }
    // Any program built beside the tests, run the same way; quillon-render draws offscreen.
    Outcome run(const QString &program, const QStringList &arguments, const QString &settings,
                const QString &passwordVariable = QString(), const QString &dataSources = QString(),
                const QString &drivers = QString())
    {
        QProcessEnvironment env = environment(settings, passwordVariable, dataSources, drivers);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), arguments);
        Outcome result;
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    // The program itself stops on a message box, which nobody answers here: what it says on
    // standard error, read as it comes until it has said `until`, and then it is ended. Its exit
    // code is not told (-1).
    Outcome startProgram(const QString &settings, const QString &until)
    {
        QProcess process;
        process.setProcessEnvironment(environment(settings, QString(), QString(), QString()));
        process.setWorkingDirectory(m_dir.path());
        process.setReadChannel(QProcess::StandardError);
        process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillon")), QStringList());
        QByteArray err;
        while (!QString::fromUtf8(err).contains(until) && process.state() != QProcess::NotRunning && process.waitForReadyRead(120000))
            err += process.readAllStandardError();
        process.kill();
        process.waitForFinished();
        Outcome result;
        result.err = QString::fromUtf8(err + process.readAllStandardError());
        return result;
    }
    QProcessEnvironment environment(const QString &settings, const QString &passwordVariable, const QString &dataSources,
                                    const QString &drivers) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (!dataSources.isEmpty())
            env.insert(QStringLiteral("ODBCINI"), dataSources);
        if (!drivers.isEmpty())
            env.insert(QStringLiteral("ODBCSYSINI"), drivers);
        env.insert(QStringLiteral("QUILLON_SETTINGS"), settings);
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("machine")));
        if (passwordVariable.isEmpty())
            env.remove(QStringLiteral("QUILLON_DB_PASSWORD"));
        else
            env.insert(QStringLiteral("QUILLON_DB_PASSWORD"), passwordVariable);
        return env;
    }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    QString sqlite(const QString &file) const { return QStringLiteral("DRIVER=SQLite3;Database=%1").arg(path(file)); }
    QString settingsWith(const QByteArray &text)
    {
        QFile f(path(QStringLiteral("quillon.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }
    QString noSettings() const { return path(QStringLiteral("missing.ini")); }
    QString machineSettings() const { return path(QStringLiteral("machine/quillon/quillon.ini")); }
    // A list of data sources; each entry a section's name and its lines.
    QString dataSources(const QList<std::pair<QString, QString>> &sections)
    {
        QFile list(path(QStringLiteral("odbc.ini")));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        for (const auto &[name, lines] : sections)
            list.write(QStringLiteral("[%1]\n%2").arg(name, lines).toUtf8());
        return list.fileName();
    }
    // The lines that define a data source on the test server's database, as the README's section.
    static QString postgresDefinition(const testing_support::TestDatabase &db, const QString &driver)
    {
        auto attribute = [&](const char *key) {
            return QRegularExpression(QStringLiteral("(?:^|;)%1=([^;]*)").arg(QString::fromLatin1(key)),
                                      QRegularExpression::CaseInsensitiveOption)
                .match(db.connectString())
                .captured(1);
        };
        return QStringLiteral("Driver=%1\nServername=%2\nPort=%3\nDatabase=%4\nUsername=%5\n")
            .arg(driver, attribute("Server"), attribute("Port"), attribute("Database"), attribute("UID"));
    }

    QTemporaryDir m_dir;
};

// What a program said on standard error in its own name, without the name: the toolkit's own
// lines (the offscreen platform's) left out.
QString said(const QString &program, const QString &err)
{
    QStringList lines;
    const QString name = program + QStringLiteral(": ");
    for (const QString &line : err.split(QLatin1Char('\n')))
        if (line.startsWith(name))
            lines << line.mid(name.size());
    return lines.join(QLatin1Char('\n'));
}

// The programs that read the installation settings, each as a user runs it on a SQLite data source.
using EveryProgram = Dbinit;

} // namespace

TEST_F(Dbinit, CreatesTheDatabaseFromTheScriptsItWasDeliveredWithAndOnceOnly)
{
    const QString connect = sqlite(QStringLiteral("receipts.db"));
    Outcome r = dbinit({QStringLiteral("--connect"), connect, QStringLiteral("--demo")}, noSettings());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: database created with the demo rows\n"));

    platform::db::Transaction tr;
    tr.DBParm = QStringLiteral("ConnectString='%1'").arg(connect);
    ASSERT_EQ(tr.connect(), 0) << tr.SQLErrText.toStdString();
    QVariantList units;
    ASSERT_EQ(tr.selectInto(QStringLiteral("select count(*) from dw"), {}, units), 0) << tr.SQLErrText.toStdString();
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0].toInt(), 1);
    tr.disconnect();

    r = dbinit({QStringLiteral("--connect"), connect, QStringLiteral("--if-missing")}, noSettings());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: the database already exists\n"));
    // Without --if-missing the tables are there already, and the tool says so.
    r = dbinit({QStringLiteral("--connect"), connect}, noSettings());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.isEmpty());
}

TEST_F(Dbinit, TakesTheScriptsFromTheFolderNamed)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("empty"))));
    const Outcome r = dbinit({QStringLiteral("--connect"), sqlite(QStringLiteral("other.db")), QStringLiteral("--scripts"),
                          path(QStringLiteral("empty"))},
                         noSettings());
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("created")));
}

TEST_F(Dbinit, ConnectsWithThePasswordOfTheInstallationSettingsOnly)
{
    // The data source does not exist: the message shows the connection string as sent, with the
    // password masked, so it tells whether one was sent without telling it.
    struct Case {
        const char *name;
        QByteArray settings;         // empty: no settings file
        QByteArray workstation;      // the workstation's file; empty: none
        QString variable;            // the old environment variable, which no longer counts
        bool sent;
    };
    const Case cases[] = {
        {"password in the settings", "[Database]\nPassword=s3cret;x\n", QByteArray(), QString(), true},
        {"no settings file", QByteArray(), QByteArray(), QString(), false},
        {"settings without a password", "[Web]\nRoot=http://127.0.0.1\n", QByteArray(), QString(), false},
        {"only the old variable", QByteArray(), QByteArray(), QStringLiteral("fromenv"), false},
        {"password in the workstation's file", QByteArray(), "[Database]\nPassword=s3cret;x\n", QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString settings = c.settings.isEmpty() ? noSettings() : settingsWith(c.settings);
        if (!c.workstation.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(machineSettings()).path()));
            QFile machine(machineSettings());
            ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
            machine.write(c.workstation);
        }
        // quillon-render writes a stored receipt's print job through the same connection.
        const std::pair<QString, QStringList> runs[] = {
            {QStringLiteral("quillon-dbinit"), {QStringLiteral("--connect"), QStringLiteral("DSN=QuillonNoSuchSource")}},
            {QStringLiteral("quillon-render"), {QStringLiteral("--print-job"), QStringLiteral("MZ2026121600001"), path(QStringLiteral("r.prn")),
                                                QStringLiteral("--connect"), QStringLiteral("DSN=QuillonNoSuchSource")}},
        };
        for (const auto &[program, arguments] : runs) {
            SCOPED_TRACE(program.toStdString());
            const Outcome r = run(program, arguments, settings, c.variable);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(said(program, r.err).startsWith(QStringLiteral("cannot connect to DSN=QuillonNoSuchSource"))) << r.err.toStdString();
            EXPECT_EQ(r.err.contains(QStringLiteral("PWD=****")), c.sent) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret")) || r.out.contains(QStringLiteral("s3cret")));
            EXPECT_FALSE(r.err.contains(QStringLiteral("fromenv")));
        }
        QFile::remove(path(QStringLiteral("quillon.ini")));
        QFile::remove(machineSettings());
    }
}

TEST_F(Dbinit, APostgreSQLDataSourceIsReachedFromItsDefinition)
{
    if (!testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
        GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
    testing_support::TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // The server, port, database and user as a workstation's data source names them.
    const QString list = dataSources({{QStringLiteral("QuillonPg"), postgresDefinition(db, QStringLiteral("PostgreSQL Unicode"))}});
    const Outcome r = dbinit({QStringLiteral("--connect"), QStringLiteral("DSN=QuillonPg"), QStringLiteral("--if-missing")},
                             noSettings(), QString(), list);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: database created\n"));
    EXPECT_EQ(db.count(QStringLiteral("dw")), 1);
}

// A workstation may have no ODBC driver registered for its data source: SQLite's file and the
// PostgreSQL server are opened through their own libraries, which need only the driver's name.
TEST_F(Dbinit, ADataSourceNamingSQLiteOrPostgreSQLNeedsNoDriverRegistered)
{
    const bool withServer = testing_support::databaseEngines().contains(QStringLiteral("postgresql"));
    std::unique_ptr<testing_support::TestDatabase> unicode, ansi;
    QList<std::pair<QString, QString>> sections{
        {QStringLiteral("Lite"), QStringLiteral("Driver=SQLite3\nDatabase=%1\n").arg(path(QStringLiteral("lite.db")))},
        {QStringLiteral("Other"), QStringLiteral("Driver=Clinic Driver\nDatabase=%1\n").arg(path(QStringLiteral("other.db")))},
    };
    if (withServer) {
        unicode = std::make_unique<testing_support::TestDatabase>(QStringLiteral("postgresql"));
        ansi = std::make_unique<testing_support::TestDatabase>(QStringLiteral("postgresql"));
        ASSERT_TRUE(unicode->ok() && ansi->ok()) << unicode->error().toStdString() << ansi->error().toStdString();
        sections << std::pair(QStringLiteral("Unicode"), postgresDefinition(*unicode, QStringLiteral("PostgreSQL Unicode")))
                 << std::pair(QStringLiteral("Ansi"), postgresDefinition(*ansi, QStringLiteral("postgresql ansi")));
    }
    const QString list = dataSources(sections);
    const QString noDrivers = path(QStringLiteral("no-drivers"));
    ASSERT_TRUE(QDir().mkpath(noDrivers));

    struct Case {
        const char *dsn;
        bool created;
    };
    QList<Case> cases{{"Lite", true}, {"Other", false}};
    if (withServer)
        cases << Case{"Unicode", true} << Case{"Ansi", true};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dsn);
        const Outcome r = dbinit({QStringLiteral("--connect"), QStringLiteral("DSN=") + QString::fromLatin1(c.dsn)},
                                 noSettings(), QString(), list, noDrivers);
        EXPECT_EQ(r.exitCode, c.created ? 0 : 1) << r.err.toStdString();
        EXPECT_EQ(r.out.contains(QStringLiteral("database created")), c.created) << r.out.toStdString();
        // A driver registered nowhere by a name none of the known ones: named, not tried.
        if (!c.created)
            EXPECT_TRUE(r.err.contains(QStringLiteral("找不到数据源“%1”的驱动程序“Clinic Driver”").arg(QString::fromLatin1(c.dsn))))
                << r.err.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("lite.db"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.db"))));
    if (withServer) {
        EXPECT_EQ(unicode->count(QStringLiteral("dw")), 1);
        EXPECT_EQ(ansi->count(QStringLiteral("dw")), 1);
    }
}

// One workstation file, one typo: every program that reads the settings refuses to start on it,
// in the same words, naming the file and the line that hold it; none connects or writes. A
// password skipped without a word would be refused by the server in its own words, which say
// nothing of the file.
TEST_F(EveryProgram, RefusesTheSameSettingsInTheSameWords)
{
    struct Case {
        const char *what;
        QByteArray own;          // the cashier's file; null: none
        QByteArray workstation;  // null: a folder in its place
        QString said;            // %1: the cashier's file, %2: the workstation's
    };
    const QByteArray none;
    const Case cases[] = {
        {"a time that is no whole number of seconds", none, "[Database]\nPassword = s3cret\nAnswerTimeout = 60s\n",
         QStringLiteral("设置文件 %2 第 3 行：设置 [Database] AnswerTimeout 应是 0 到 3600 之间的整秒数。请管理员改正这一行。")},
        {"a key without =", none, "[Database]\nPassword s3cret\n", QStringLiteral("设置文件 %2 第 2 行无法读取：没有“=”")},
        {"a NUL in the password", QByteArray("[Database]\nPassword=s3cret\0junk\n", 32), "",
         QStringLiteral("设置文件 %1 第 2 行无法读取：含有空字节（NUL）")},
        {"the workstation's file is a folder", none, QByteArray(), QStringLiteral("无法读取设置文件 %2：它是一个文件夹")},
        {"a section without ] in the cashier's file", "[Web]\nRoot=x\n[Database\nPassword=s3cret\n", "",
         QStringLiteral("设置文件 %1 第 3 行无法读取：节名缺少“]”")},
    };
    const QString connect = sqlite(QStringLiteral("never.db"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString own = c.own.isNull() ? noSettings() : settingsWith(c.own);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(machineSettings()).path()));
        if (c.workstation.isNull()) {
            ASSERT_TRUE(QDir().mkpath(machineSettings()));
        } else {
            QFile machine(machineSettings());
            ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
            machine.write(c.workstation);
        }
        const QString expected = QString(c.said).replace(QStringLiteral("%1"), own).replace(QStringLiteral("%2"), machineSettings());

        const Outcome dbinit = run(QStringLiteral("quillon-dbinit"), {QStringLiteral("--connect"), connect}, own);
        const Outcome render = run(QStringLiteral("quillon-render"), {QStringLiteral("--print-job"), QStringLiteral("MZ2026121600001"),
                                                                      path(QStringLiteral("r.prn")), QStringLiteral("--connect"), connect},
                                   own);
        const Outcome program = startProgram(own, expected);
        EXPECT_EQ(dbinit.exitCode, 1);
        EXPECT_EQ(render.exitCode, 1);
        EXPECT_TRUE(said(QStringLiteral("quillon-dbinit"), dbinit.err).startsWith(expected)) << dbinit.err.toStdString();
        EXPECT_EQ(said(QStringLiteral("quillon-render"), render.err), said(QStringLiteral("quillon-dbinit"), dbinit.err))
            << render.err.toStdString();
        EXPECT_EQ(said(QStringLiteral("quillon"), program.err), said(QStringLiteral("quillon-dbinit"), dbinit.err))
            << program.err.toStdString();
        for (const Outcome &r : {dbinit, render, program})
            EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret")) || r.out.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("never.db")))) << "a program connected";
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("r.prn")))) << "a print job was written";
        QFile::remove(path(QStringLiteral("quillon.ini")));
        QFile::remove(machineSettings());
        QDir().rmdir(machineSettings());
    }
}

// A misspelt setting stops nothing, but every program names it, alike, and goes on.
TEST_F(EveryProgram, NameASettingItsSectionDoesNotHaveAndGoOn)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(machineSettings()).path()));
    QFile machine(machineSettings());
    ASSERT_TRUE(machine.open(QIODevice::WriteOnly));
    machine.write("[Database]\n# to make the connection\nConnectTimout = 5\n");
    machine.close();
    const QString warning = QStringLiteral("warning: %1 line 3: [Database] has no setting ConnectTimout, and the line sets nothing; "
                                           "the settings of [Database] are Password, ConnectTimeout, KeepalivesIdle, KeepalivesInterval, "
                                           "KeepalivesCount, TcpUserTimeout and AnswerTimeout (FILES in the manual page)")
                                .arg(machineSettings());
    const QString connect = sqlite(QStringLiteral("receipts.db"));
    const Outcome dbinit = run(QStringLiteral("quillon-dbinit"), {QStringLiteral("--connect"), connect}, noSettings());
    EXPECT_EQ(dbinit.exitCode, 0) << dbinit.err.toStdString();
    EXPECT_EQ(said(QStringLiteral("quillon-dbinit"), dbinit.err), warning);
    EXPECT_EQ(dbinit.out, QStringLiteral("quillon-dbinit: database created\n"));
    // It goes on to the database, where no such receipt is stored.
    const Outcome render = run(QStringLiteral("quillon-render"), {QStringLiteral("--print-job"), QStringLiteral("MZ2026121600001"),
                                                                  path(QStringLiteral("r.prn")), QStringLiteral("--connect"), connect},
                               noSettings());
    EXPECT_EQ(render.exitCode, 1);
    EXPECT_TRUE(said(QStringLiteral("quillon-render"), render.err).startsWith(warning + QLatin1Char('\n'))) << render.err.toStdString();
    const Outcome program = startProgram(noSettings(), warning);
    EXPECT_TRUE(said(QStringLiteral("quillon"), program.err).startsWith(warning)) << program.err.toStdString();
}

// A database an earlier build made for the cashier who made it (-rw-r--r--, umask 022) in the
// folder the group shares: --if-missing gives it the group's rights, as a database is made now,
// and says so; in a folder that keeps no group, and once given, it is left as it is.
TEST_F(Dbinit, IfMissingGivesAnEarlierDatabaseTheFoldersGroup)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("shared"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("own"))));
    const QByteArray shared = QFile::encodeName(path(QStringLiteral("shared")));
    ASSERT_EQ(::chmod(shared.constData(), 02770), 0);
    struct stat folder = {};
    ASSERT_EQ(::stat(shared.constData(), &folder), 0);
    ASSERT_TRUE(folder.st_mode & S_ISGID);
    const gid_t group = folder.st_gid;
    const QString groupName = QString::fromLocal8Bit(::getgrgid(group) ? ::getgrgid(group)->gr_name : "");

    for (const char *where : {"shared", "own"}) {
        SCOPED_TRACE(where);
        const QString file = path(QStringLiteral("%1/quillon.db").arg(QLatin1String(where)));
        const QString connect = QStringLiteral("DRIVER=SQLite3;Database=%1").arg(file);
        const QStringList ifMissing = {QStringLiteral("--connect"), connect, QStringLiteral("--if-missing")};
        Outcome r = dbinit(ifMissing, noSettings());
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QByteArray name = QFile::encodeName(file);
        ASSERT_EQ(::chmod(name.constData(), 0644), 0);

        r = dbinit(ifMissing, noSettings());
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        struct stat info = {};
        ASSERT_EQ(::stat(name.constData(), &info), 0);
        if (QLatin1String(where) == QLatin1String("shared")) {
            EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: the database already exists\n"
                                            "quillon-dbinit: %1 is now readable and writable by the group %2, mode 660, as every "
                                            "cashier of the group saves to it (it was group %2, mode 644)\n")
                                 .arg(file, groupName));
            EXPECT_EQ(info.st_mode & 07777, 0660u);
            EXPECT_EQ(info.st_gid, group);
        } else {
            EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: the database already exists\n"));
            EXPECT_EQ(info.st_mode & 07777, 0644u);
        }
        r = dbinit(ifMissing, noSettings());
        EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: the database already exists\n"));
    }
}
