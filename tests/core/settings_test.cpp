#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// QUILLON_SETTINGS for the length of a test, and back.
struct SettingsFile {
    explicit SettingsFile(const QString &path) : old(qgetenv("QUILLON_SETTINGS")), had(qEnvironmentVariableIsSet("QUILLON_SETTINGS"))
    {
        qputenv("QUILLON_SETTINGS", path.toLocal8Bit());
    }
    ~SettingsFile()
    {
        if (had)
            qputenv("QUILLON_SETTINGS", old);
        else
            qunsetenv("QUILLON_SETTINGS");
    }
    QByteArray old;
    bool had;
};

} // namespace

TEST(PrinterSettingsInTheDataFolder, APrinterSectionThereIsNamedAsNotRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("installation.ini"));
    writeFile(settings, "[Printer]\r\nQueue=receipts\r\n");
    SettingsFile use(settings);
    struct Case {
        const char *what;
        QByteArray profile;  // the data folder's Quillon.ini; null: none
        bool named;
    };
    const Case cases[] = {
        {"the block pasted after the serial prefix", "[Option]\r\nbs=A\r\n[Printer]\r\nQueue=receipts\r\nOffsetDown=-1.5\r\n", true},
        {"any case, blanks around the name, LF line ends", "[Option]\nbs=A\n  [ printer ]\nQueue=x\n", true},
        {"as the first line behind a UTF-8 mark", "\xEF\xBB\xBF[Printer]\r\nPdf=/tmp/r.pdf\r\n", true},
        {"beside GBK text", "[Option]\r\nbs=A\r\n[\xCA\xD5\xB7\xD1]\r\n[PRINTER]\r\n", true},
        {"only the serial prefix", "[Option]\r\nbs=A\r\n", false},
        {"a section of another name", "[Printers]\r\nQueue=x\r\n[Option]\r\nPrinter=x\r\n", false},
        {"a commented-out section", "; [Printer]\r\n;Queue=receipts\r\n", false},
        {"an empty file", "", false},
        {"no file", QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir data;
        ASSERT_TRUE(data.isValid());
        const QString profile = data.filePath(QStringLiteral("Quillon.ini"));
        if (!c.profile.isNull())
            writeFile(profile, c.profile);
        const QString note = core::unreadPrinterSectionNote(data.path());
        if (c.named) {
            EXPECT_TRUE(note.contains(profile)) << note.toStdString();
            EXPECT_TRUE(note.contains(QStringLiteral("[Printer]"))) << note.toStdString();
            EXPECT_TRUE(note.contains(settings)) << note.toStdString();
        } else {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        }
    }
}

TEST(PrinterSettingsInTheDataFolder, NothingIsSaidWhenTheDataFolderHoldsTheInstallationSettings)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QString profile = data.filePath(QStringLiteral("Quillon.ini"));
    writeFile(profile, "[Option]\r\nbs=A\r\n[Printer]\r\nQueue=receipts\r\n");
    // Named through another path to the same file.
    SettingsFile use(data.path() + QStringLiteral("/./Quillon.ini"));
    EXPECT_TRUE(core::unreadPrinterSectionNote(data.path()).isEmpty());
}

// How long a silent server is waited for is the workstation's to set, in whole seconds; a value
// that is no such number stops the start naming the key and the file, never the value (the file
// holds the password), and the limit keeps its default meanwhile.
TEST(LinkLimitSettings, AreWholeSecondsOrAProblemNamingTheKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString settings = dir.filePath(QStringLiteral("quillon.ini"));
    SettingsFile use(settings);
    const platform::db::LinkLimits defaults;
    struct Case {
        QByteArray written;
        int connectTimeout, keepalivesIdle, answerTimeout;
        const char *problemKey;  // null: none
    };
    const Case cases[] = {
        {"[Database]\nPassword=x\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, nullptr},
        {"[Database]\nConnectTimeout = 3\nKeepalivesIdle=4\nAnswerTimeout=0\n", 3, 4, 0, nullptr},
        {"[database]\nconnecttimeout=3600\n", 3600, defaults.keepalivesIdle, defaults.answerTimeout, nullptr},
        {"[Database]\nConnectTimeout=\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, nullptr},
        {"[Database]\nConnectTimeout=ten\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "ConnectTimeout"},
        {"[Database]\nKeepalivesIdle=-1\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "KeepalivesIdle"},
        {"[Database]\nAnswerTimeout=3601\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "AnswerTimeout"},
        {"[Database]\nTcpUserTimeout=1.5\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "TcpUserTimeout"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        writeFile(settings, c.written);
        const platform::db::LinkLimits limits = core::linkLimits();
        EXPECT_EQ(limits.connectTimeout, c.connectTimeout);
        EXPECT_EQ(limits.keepalivesIdle, c.keepalivesIdle);
        EXPECT_EQ(limits.answerTimeout, c.answerTimeout);
        const QString problem = core::settingsProblem();
        if (c.problemKey)
            EXPECT_EQ(problem, QStringLiteral("设置 [Database] %1 应是 0 到 3600 之间的整秒数。请管理员改正设置文件 %2。")
                                   .arg(QString::fromLatin1(c.problemKey), settings));
        else
            EXPECT_EQ(problem, QString());
    }
}
