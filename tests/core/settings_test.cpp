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
