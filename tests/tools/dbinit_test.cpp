#include "platform/db/transaction.h"
#include "tests/support/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// quillon-dbinit run as a user runs it, from a folder of its own.
namespace {

struct Outcome {
    int exitCode = -1;
    QString out, err;
};

class Dbinit : public ::testing::Test {
protected:
    // Runs the tool with the given installation settings file (which may not exist) and, beside
    // it, the password variable the tool once read.
    Outcome dbinit(const QStringList &arguments, const QString &settings, const QString &passwordVariable = QString(),
                   const QString &dataSources = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!dataSources.isEmpty())
            env.insert(QStringLiteral("ODBCINI"), dataSources);
        env.insert(QStringLiteral("QUILLON_SETTINGS"), settings);
        if (passwordVariable.isEmpty())
            env.remove(QStringLiteral("QUILLON_DB_PASSWORD"));
        else
            env.insert(QStringLiteral("QUILLON_DB_PASSWORD"), passwordVariable);
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillon-dbinit")), arguments);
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

    QTemporaryDir m_dir;
};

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
        QString variable;            // the old environment variable, which no longer counts
        bool sent;
    };
    const Case cases[] = {
        {"password in the settings", "[Database]\nPassword=s3cret;x\n", QString(), true},
        {"no settings file", QByteArray(), QString(), false},
        {"settings without a password", "[Web]\nRoot=http://127.0.0.1\n", QString(), false},
        {"only the old variable", QByteArray(), QStringLiteral("fromenv"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString settings = c.settings.isEmpty() ? noSettings() : settingsWith(c.settings);
        const Outcome r = dbinit({QStringLiteral("--connect"), QStringLiteral("DSN=QuillonNoSuchSource")}, settings, c.variable);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("cannot connect to DSN=QuillonNoSuchSource"))) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QStringLiteral("PWD=****")), c.sent) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret")) || r.out.contains(QStringLiteral("s3cret")));
        EXPECT_FALSE(r.err.contains(QStringLiteral("fromenv")));
        QFile::remove(path(QStringLiteral("quillon.ini")));
    }
}

TEST_F(Dbinit, APostgreSQLDataSourceIsReachedFromItsDefinition)
{
    if (!testing_support::databaseEngines().contains(QStringLiteral("postgresql")))
        GTEST_SKIP() << "no PostgreSQL server (QUILLON_TEST_PG)";
    testing_support::TestDatabase db(QStringLiteral("postgresql"));
    ASSERT_TRUE(db.ok()) << db.error().toStdString();
    // The server, port, database and user as a workstation's data source names them.
    auto attribute = [&](const char *key) {
        return QRegularExpression(QStringLiteral("(?:^|;)%1=([^;]*)").arg(QString::fromLatin1(key)),
                                  QRegularExpression::CaseInsensitiveOption)
            .match(db.connectString())
            .captured(1);
    };
    QFile list(path(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("[QuillonPg]\nDriver=PostgreSQL Unicode\nServername=%1\nPort=%2\nDatabase=%3\nUsername=%4\n")
                   .arg(attribute("Server"), attribute("Port"), attribute("Database"), attribute("UID"))
                   .toUtf8());
    list.close();
    const Outcome r = dbinit({QStringLiteral("--connect"), QStringLiteral("DSN=QuillonPg"), QStringLiteral("--if-missing")},
                             noSettings(), QString(), list.fileName());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("quillon-dbinit: database created\n"));
    EXPECT_EQ(db.count(QStringLiteral("dw")), 1);
}
