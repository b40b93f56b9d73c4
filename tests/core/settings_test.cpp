#include "core/settings.h"
#include "platform/os/installation_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>
#include <ostream>

#include <gtest/gtest.h>

// Failures then show the text, not its UTF-16 units.
void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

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

namespace {

// An environment variable for the length of a test, and back; unset when given no value.
struct Env {
    Env(const char *name, const std::optional<QByteArray> &value) : name(name), old(qgetenv(name)), had(qEnvironmentVariableIsSet(name))
    {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~Env() { had ? qputenv(name, old) : qunsetenv(name); }
    const char *name;
    QByteArray old;
    bool had;
};

// A cashier's own file over the workstation's, both in a folder of the test's own.
class Workstation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString own() const { return dir.filePath(QStringLiteral("own.ini")); }
    QString machine() const { return dir.filePath(QStringLiteral("xdg/quillon/quillon.ini")); }
    // Writes both files; a null text: no such file.
    void write(const QByteArray &ownText, const QByteArray &machineText)
    {
        QFile::remove(own());
        QFile::remove(machine());
        if (!ownText.isNull())
            writeFile(own(), ownText);
        if (!machineText.isNull()) {
            QDir().mkpath(QFileInfo(machine()).path());
            writeFile(machine(), machineText);
        }
    }
    QTemporaryDir dir;
    Env ownFile{"QUILLON_SETTINGS", own().toLocal8Bit()};
    Env machineFolders{"XDG_CONFIG_DIRS", dir.filePath(QStringLiteral("xdg")).toLocal8Bit()};
};

} // namespace

// How long a silent server is waited for is the workstation's to set, in whole seconds; a value
// that is no such number stops the start naming the file and the line that hold it (the
// workstation's, where the cashier's own file does not exist), never the value (the file holds the
// password), and the limit keeps its default meanwhile.
TEST_F(Workstation, LinkLimitsAreWholeSecondsOrAProblemNamingTheirFileAndLine)
{
    const platform::db::LinkLimits defaults;
    struct Case {
        QByteArray ownText, machineText; // null: no such file
        int connectTimeout, keepalivesIdle, answerTimeout;
        const char *problemKey;  // null: none
        bool inMachineFile;
        int line;
    };
    const QByteArray none;
    const Case cases[] = {
        {none, "[Database]\nPassword=x\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, nullptr, false, 0},
        {none, "[Database]\nConnectTimeout = 3\nKeepalivesIdle=4\nAnswerTimeout=0\n", 3, 4, 0, nullptr, false, 0},
        {"[database]\nconnecttimeout=3600\n", none, 3600, defaults.keepalivesIdle, defaults.answerTimeout, nullptr, false, 0},
        {none, "[Database]\nConnectTimeout=\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, nullptr, false, 0},
        // The cashier's own value wins, and is judged where it is written.
        {"[Database]\nAnswerTimeout=30\n", "[Database]\nAnswerTimeout=60s\n", defaults.connectTimeout, defaults.keepalivesIdle, 30, nullptr, false, 0},
        {"[Printer]\nQueue=x\n\n[Database]\nConnectTimeout=ten\n", "[Database]\nConnectTimeout=5\n", defaults.connectTimeout,
         defaults.keepalivesIdle, defaults.answerTimeout, "ConnectTimeout", false, 5},
        // One typo in the workstation's file, each cashier without a file of their own.
        {none, "# the server\n[Database]\nPassword = x\nAnswerTimeout = 60s\n", defaults.connectTimeout, defaults.keepalivesIdle,
         defaults.answerTimeout, "AnswerTimeout", true, 4},
        {none, "[Database]\nKeepalivesIdle=-1\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "KeepalivesIdle", true, 2},
        {none, "[Database]\nAnswerTimeout=3601\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "AnswerTimeout", true, 2},
        {none, "[Database]\nTcpUserTimeout=10.5\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "TcpUserTimeout", true, 2},
        {none, "[Database]\nAnswerTimeout=10 # seconds\n", defaults.connectTimeout, defaults.keepalivesIdle, defaults.answerTimeout, "AnswerTimeout", true, 2},
        {"", "[Database]\nConnectTimeout=1\n[Database]\nConnectTimeout=x\n", defaults.connectTimeout, defaults.keepalivesIdle,
         defaults.answerTimeout, "ConnectTimeout", true, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.ownText + " over " + c.machineText).toStdString());
        write(c.ownText, c.machineText);
        platform::db::Transaction tr;
        core::useDataSourceSettings(tr);
        EXPECT_EQ(tr.Limits.connectTimeout, c.connectTimeout);
        EXPECT_EQ(tr.Limits.keepalivesIdle, c.keepalivesIdle);
        EXPECT_EQ(tr.Limits.answerTimeout, c.answerTimeout);
        const QString problem = core::settingsProblem();
        if (c.problemKey)
            EXPECT_EQ(problem, QStringLiteral("设置文件 %1 第 %2 行：设置 [Database] %3 应是 0 到 3600 之间的整秒数。请管理员改正这一行。")
                                   .arg(c.inMachineFile ? machine() : own())
                                   .arg(c.line)
                                   .arg(QString::fromLatin1(c.problemKey)));
        else
            EXPECT_EQ(problem, QString());
    }
}

// A misspelt setting sets nothing; it is named, with its file and line and the settings its
// section has, in the words of the manual page. The program goes on. Sections it does not read
// are the administrator's own.
TEST_F(Workstation, AKeyNoSectionHasIsNamedInAWarning)
{
    const QString database = QStringLiteral("the settings of [Database] are Password, ConnectTimeout, KeepalivesIdle, "
                                            "KeepalivesInterval, KeepalivesCount, TcpUserTimeout and AnswerTimeout "
                                            "(FILES in the manual page)");
    struct Case {
        QByteArray ownText, machineText;
        QStringList warnings; // %1: the own file, %2: the workstation's
    };
    const Case cases[] = {
        {QByteArray(), "[Database]\nPassword = x\nConnectTimeout=5\nAnswerTimeout = 60\n", {}},
        {QByteArray(), "[database]\nconnecttimeout=5\n[PRINTER]\nqueue=x\noffsetdown=1\n[Web]\nroot=http://x\n[Programs]\ncalculator=kcalc\n", {}},
        {QByteArray(), "[Database]\nConnectTimout=5\n",
         {QStringLiteral("%2 line 2: [Database] has no setting ConnectTimout, and the line sets nothing; ") + database}},
        {"[Printer]\nQueue=x\nOffset=2\n", "[Database]\nPassword=x\n",
         {QStringLiteral("%1 line 3: [Printer] has no setting Offset, and the line sets nothing; the settings of [Printer] are "
                         "Queue, Server, File, Pdf, OffsetAcross and OffsetDown (FILES in the manual page)")}},
        {QByteArray(), "[web]\nRoot=x\nHome=y\n",
         {QStringLiteral("%2 line 3: [Web] has no setting Home, and the line sets nothing; the settings of [Web] are Root "
                         "(FILES in the manual page)")}},
        // A setting before any section line.
        {"Password = x\n[Database]\n", QByteArray(), {QStringLiteral("%1 line 1: Password stands before any [section], and sets nothing")}},
        // Another program's section, or the administrator's notes, are no business of these programs.
        {QByteArray(), "[Clinic]\nRoom=3\n[Database]\nPassword=x\n", {}},
        {"[Database]\nPasword=x\n", "[Database]\nUser=quillon\n",
         {QStringLiteral("%1 line 2: [Database] has no setting Pasword, and the line sets nothing; ") + database,
          QStringLiteral("%2 line 2: [Database] has no setting User, and the line sets nothing; ") + database}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.ownText + " over " + c.machineText).toStdString());
        write(c.ownText, c.machineText);
        QStringList expected;
        for (const QString &w : c.warnings)
            expected << QString(w).replace(QStringLiteral("%1"), own()).replace(QStringLiteral("%2"), machine());
        EXPECT_EQ(core::settingsWarnings(), expected);
        EXPECT_EQ(core::settingsProblem(), QString());
    }
}

// The settings file the package delivers does what it says: taking the # off a setting's line
// sets that setting, in the section the file shows it under, with the value written, and nothing
// else; as delivered it sets nothing and gives neither a problem nor a warning.
TEST_F(Workstation, EachSettingOfTheDeliveredFileCountsOnceItsHashIsTakenOff)
{
    QFile delivered(QStringLiteral(QUILLON_SOURCE_DIR "/resources/package/quillon.ini"));
    ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = delivered.readAll().split('\n');
    write(QByteArray(), lines.join('\n'));
    EXPECT_EQ(core::settingsProblem(), QString());
    EXPECT_EQ(core::settingsWarnings(), QStringList());
    const QList<core::KnownSection> known = core::knownSettings();
    const QRegularExpression setting(QStringLiteral("^#([A-Za-z]+)=(.*)$"));
    QStringList offered;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto match = setting.match(QString::fromUtf8(lines[i]));
        if (!match.hasMatch())
            continue;
        const QString key = match.captured(1), value = match.captured(2);
        SCOPED_TRACE(lines[i].toStdString());
        QString section;
        for (const core::KnownSection &s : known)
            if (s.keys.contains(key))
                section = s.name;
        ASSERT_FALSE(section.isEmpty()) << "no section reads " << key.toStdString();
        offered << section + QLatin1Char(' ') + key;
        QList<QByteArray> edited = lines;
        edited[i] = lines[i].mid(1);
        write(QByteArray(), edited.join('\n'));
        EXPECT_EQ(core::settingsProblem(), QString());
        EXPECT_EQ(core::settingsWarnings(), QStringList());
        const platform::os::InstallationSettings now;
        EXPECT_EQ(now.value(section, key, QStringLiteral("<unset>")), value);
        EXPECT_EQ(now.keyLines().size(), 1);
    }
    // Every setting the programs read is offered.
    for (const core::KnownSection &s : known)
        for (const QString &key : s.keys)
            EXPECT_TRUE(offered.contains(s.name + QLatin1Char(' ') + key)) << key.toStdString();
}

// The manual page lists what the programs read: the warning sends the administrator there.
TEST(SettingsInTheManual, EverySectionAndSettingIsNamed)
{
    QFile page(QStringLiteral(QUILLON_SOURCE_DIR "/resources/doc/settings.h2m"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    for (const core::KnownSection &section : core::knownSettings()) {
        EXPECT_TRUE(text.contains(QStringLiteral(".B [%1]").arg(section.name))) << section.name.toStdString();
        for (const QString &key : section.keys)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\b%1\\b").arg(key)).match(text).hasMatch()) << key.toStdString();
    }
}
