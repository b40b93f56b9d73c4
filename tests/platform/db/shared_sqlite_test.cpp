// A SQLite database that several cashiers of one group share, in a folder that keeps its group
// (set-group-ID, as the package makes /var/lib/quillon): the program never makes it, and whoever
// makes it, whatever their umask, leaves it and SQLite's journal and write-ahead log writable by
// every cashier of the group.
#include "core/database_setup.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

using platform::db::Transaction;

QString connectString(const QString &file, const char *more = "")
{
    return QStringLiteral("ConnectString='DRIVER=SQLite3;Database=%1;Timeout=10000%2'").arg(file, QString::fromLatin1(more));
}

// The program connects without making the file; quillon-dbinit connects making it.
TEST(MissingDatabaseFile, IsNamedNotMadeUnlessTheCallerMakesTheDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("quillon.db"));
    Transaction program;
    program.DBParm = connectString(file);
    program.CreatesDatabaseFile = false;
    EXPECT_EQ(program.connect(), -1);
    EXPECT_FALSE(QFileInfo::exists(file)) << "the program made the database file";
    EXPECT_EQ(program.SQLErrText, QStringLiteral("数据库文件 %1 不存在。本程序不建立数据库：请管理员先用 quillon-dbinit 建立它"
                                                 "（quillon-dbinit --connect DSN=Quillon），再启动本程序。")
                                      .arg(file));
    EXPECT_FALSE(program.isConnected());

    Transaction dbinit;
    dbinit.DBParm = program.DBParm;
    ASSERT_EQ(dbinit.connect(), 0) << dbinit.SQLErrText.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
    dbinit.disconnect();
    // Once made, the program opens it.
    ASSERT_EQ(program.connect(), 0) << program.SQLErrText.toStdString();
}

// Runs `work` in a child process as `uid` of `gid` alone, under umask 022 as a login shell sets
// it; its exit status, 0 when `work` returned true.
int runAs(uid_t uid, gid_t gid, const std::function<bool()> &work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(022);
        const bool became = ::setgroups(1, &gid) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
        ::_exit(!became ? 2 : work() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A group and two cashiers in it, made for the test and removed after it.
class TwoCashiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            FAIL() << "needs root, to make two users and a group for them and to act as each";
        const QString tag = QString::number(::getpid());
        group = QStringLiteral("q57g") + tag;
        users = {QStringLiteral("q57a") + tag, QStringLiteral("q57b") + tag};
        ASSERT_TRUE(run(QStringLiteral("groupadd"), {group})) << "groupadd failed";
        madeGroup = true;
        for (const QString &user : users) {
            ASSERT_TRUE(run(QStringLiteral("useradd"), {QStringLiteral("-M"), QStringLiteral("-N"), QStringLiteral("-g"), group,
                                                        QStringLiteral("-s"), QStringLiteral("/usr/sbin/nologin"), user}))
                << "useradd failed";
            madeUsers << user;
            const passwd *pw = ::getpwnam(user.toLocal8Bit().constData());
            ASSERT_NE(pw, nullptr);
            uids.push_back(pw->pw_uid);
        }
        const struct group *gr = ::getgrnam(group.toLocal8Bit().constData());
        ASSERT_NE(gr, nullptr);
        gid = gr->gr_gid;
        // The group's folder, as the package makes it, reachable through the test's own.
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
        folder = dir.filePath(QStringLiteral("quillon"));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
        file = folder + QStringLiteral("/quillon.db");
        // The database scripts the first cashier runs, beside it: a checkout may sit in a folder
        // only its owner enters (as mktemp -d makes one), where no cashier could read them.
        scripts = dir.filePath(QStringLiteral("db"));
        ASSERT_TRUE(QDir().mkpath(scripts));
        for (const char *name : {"schema.sql", "views.sql", "seed.sql"}) {
            const QString to = scripts + QLatin1Char('/') + QLatin1String(name);
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLON_SOURCE_DIR "/resources/db/") + QLatin1String(name), to)) << name;
            ASSERT_TRUE(QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(scripts).constData(), 0755), 0);
    }
    void TearDown() override
    {
        for (const QString &user : madeUsers)
            run(QStringLiteral("userdel"), {user});
        if (madeGroup)
            run(QStringLiteral("groupdel"), {group});
    }
    // A receipt with one item line, written and committed as a save does.
    static bool saveReceipt(Transaction &tr, const QString &xlh)
    {
        return tr.execute(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, ?, ?, ?)"),
                          {xlh, QDate(2026, 12, 16), QStringLiteral("否"), QStringLiteral("张三")}) == 0
               && tr.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"),
                             {xlh, QStringLiteral("西药费"), 12.5}) == 0
               && tr.commit() == 0;
    }
    QString mode(const QString &path) const
    {
        struct stat info = {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return QStringLiteral("missing");
        return QStringLiteral("%1 group %2").arg(info.st_mode & 07777, 0, 8).arg(info.st_gid == gid ? QStringLiteral("of the cashiers") : QString::number(info.st_gid));
    }

    QString group;
    QStringList users, madeUsers;
    std::vector<uid_t> uids;
    gid_t gid = 0;
    bool madeGroup = false;
    QTemporaryDir dir;
    QString folder, file, scripts;
};

TEST_F(TwoCashiers, EachSavesAReceiptInTheDatabaseTheOtherMade)
{
    // The first cashier makes the database as quillon-dbinit does, and saves a receipt.
    ASSERT_EQ(runAs(uids[0], gid, [&] {
                  Transaction tr;
                  tr.DBParm = connectString(file);
                  return tr.connect() == 0 && core::createDatabase(tr, scripts, false) == 0
                         && saveReceipt(tr, QStringLiteral("A00001"));
              }),
              0);
    EXPECT_EQ(mode(file), QStringLiteral("660 group of the cashiers"));

    // The second saves with a write-ahead log and keeps the connection, so its log and index stay.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t second = ::fork();
    if (second == 0) {
        ::umask(022);
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uids[1]) != 0)
            ::_exit(2);
        Transaction tr;
        tr.DBParm = connectString(file, ";JournalMode=WAL");
        const char saved = tr.connect() == 0 && saveReceipt(tr, QStringLiteral("B00001")) ? 'y' : 'n';
        (void)!::write(toParent[1], &saved, 1);
        char go = 0;
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);
    }
    ASSERT_GT(second, 0);
    char saved = 0;
    ASSERT_EQ(::read(toParent[0], &saved, 1), 1);
    EXPECT_EQ(saved, 'y') << "the second cashier could not save a receipt";
    EXPECT_EQ(mode(file + QStringLiteral("-wal")), QStringLiteral("660 group of the cashiers"));
    EXPECT_EQ(mode(file + QStringLiteral("-shm")), QStringLiteral("660 group of the cashiers"));

    // The first writes into the log and index the second made.
    EXPECT_EQ(runAs(uids[0], gid, [&] {
                  Transaction tr;
                  tr.DBParm = connectString(file, ";JournalMode=WAL");
                  return tr.connect() == 0 && saveReceipt(tr, QStringLiteral("A00002"));
              }),
              0);
    const char go = 'g';
    EXPECT_EQ(::write(toChild[1], &go, 1), 1);
    int status = 0;
    ::waitpid(second, &status, 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        ::close(fd);

    Transaction root;
    root.DBParm = connectString(file);
    ASSERT_EQ(root.connect(), 0) << root.SQLErrText.toStdString();
    QVariantList row;
    ASSERT_EQ(root.selectInto(QStringLiteral("select count(*) from sfsj"), {}, row), 0) << root.SQLErrText.toStdString();
    EXPECT_EQ(row.value(0).toLongLong(), 3);
}

} // namespace
