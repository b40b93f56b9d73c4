#include "platform/os/files.h"
#include "platform/os/ini.h"
#include "platform/os/ini_line.h"
#include "platform/os/installation_settings.h"
#include "platform/os/pictures.h"
#include "platform/os/program_files.h"
#include "platform/os/programs.h"
#include "platform/text/gbk.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <cstring>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <ostream>

using namespace platform::os;
using platform::text::toGbk;

// Failures then show the text, not its UTF-16 units.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << bytes.toHex(' ').toStdString();
}

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }
QByteArray gbk(const char *utf8) { return toGbk(QString::fromUtf8(utf8)); }
QByteArray utf8(const char *utf8) { return QByteArray(utf8); }

// Each test gets its own folder, so files never leak from one case into the next.
class OsFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QString write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    // A path whose parent is a regular file: opening it fails even for root.
    QString unwritable(const QString &name) const { return write(u("plain"), "x") + u("/") + name; }

private:
    QTemporaryDir m_dir;
};

struct IniSample
{
    const char *name;
    QByteArray bytes;
};

QByteArray sampleText(const QByteArray &end)
{
    const char *lines[] = {
        "top=before any section",
        "; 门诊收费设置",
        "[Option]",
        ";bs=commented out",
        "bs=  收费 ",
        "Empty=",
        " Name With Blanks\t= x = y",
        "bs=later duplicate",
        "",
        "[其他]",
        "bs=其他的值",
        "[option]",
        "extra=second Option section",
        "[Broken",
        "bs=in a header without ]",
    };
    QByteArray text;
    for (const char *line : lines)
        text += QByteArray(line) + end;
    return text;
}

// The same settings in the encodings and line ends that INI files come in.
std::vector<IniSample> iniSamples()
{
    const QByteArray text = sampleText("\r\n");
    return {
        {"GBK, CR LF", toGbk(QString::fromUtf8(text))},
        {"UTF-8, LF", sampleText("\n")},
        {"UTF-8 with BOM, CR LF", QByteArray("\xEF\xBB\xBF") + text},
    };
}

} // namespace

TEST_F(OsFiles, IniReadFindsValuesExactlyAsWrittenInEveryEncoding)
{
    struct Case { const char *section; const char *key; QString expected; };
    const QString def = u("DEFAULT");
    const Case cases[] = {
        {"Option", "bs", u("  收费 ")},            // blanks after "=" and at the end are kept
        {"OPTION", "BS", u("  收费 ")},
        {" Option\t", " bs ", u("  收费 ")},
        {"Option", "Empty", QString()},            // present but empty is not the default
        {"option", "name with blanks", u(" x = y")},
        {"Option", "extra", u("second Option section")},
        {"其他", "bs", u("其他的值")},
        {"Option", "missing", def},
        {"Missing", "bs", def},
        {"", "top", def},                          // lines before the first section
        {"Broken", "bs", u("in a header without ]")},
    };
    for (const IniSample &sample : iniSamples()) {
        const QString file = write(u("Quillon.ini"), sample.bytes);
        for (const Case &c : cases)
            EXPECT_EQ(iniRead(file, u(c.section), u(c.key), def), c.expected)
                    << sample.name << ": [" << c.section << "] " << c.key;
    }
}

TEST_F(OsFiles, IniReadGivesTheDefaultWhenTheFileCannotBeRead)
{
    QDir(path(u("folder.ini"))).mkpath(u("."));
    const QString files[] = {path(u("missing.ini")), path(u("folder.ini")), QString()};
    for (const QString &file : files)
        EXPECT_EQ(iniRead(file, u("Option"), u("bs"), u("收费")), u("收费")) << file.toStdString();
}

// A pipe, a device or a huge file where a settings file belongs is refused at once, by either
// reader, and named with its reason; neither waits on it nor reads it whole.
TEST_F(OsFiles, OnlyARegularFileOfSaneSizeIsReadAsSettings)
{
    const QString pipe = path(u("pipe.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = path(u("zero.ini"));
    ASSERT_TRUE(QFile::link(u("/dev/zero"), zero));
    QByteArray large = "[Database]\nPassword=Kassa-2026\n[Option]\nbs=x\n";
    large += QByteArray(int(kSettingsFileLimit) + 1 - int(large.size()), ';');
    const QString huge = write(u("huge.ini"), large);
    QByteArray atLimit = "[Database]\nPassword=Kassa-2026\n[Option]\nbs=x\n";
    atLimit += QByteArray(int(kSettingsFileLimit) - int(atLimit.size()), ';');
    const QString full = write(u("full.ini"), atLimit);
    // Links that lead back to themselves: the system's reason would be English under no locale.
    const QString loop = path(u("loop.ini"));
    ASSERT_TRUE(QFile::link(path(u("loop2.ini")), loop));
    ASSERT_TRUE(QFile::link(loop, path(u("loop2.ini"))));
    const QString socket = path(u("socket.ini"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(QFile::encodeName(socket).size()), sizeof address.sun_path);
    std::strcpy(address.sun_path, QFile::encodeName(socket).constData());
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    struct Case {
        QString file;
        QString problem;  // the start of the message; empty: read
    };
    const Case cases[] = {
        {pipe, u("无法读取设置文件 %1：它不是普通文件").arg(pipe)},
        {zero, u("无法读取设置文件 %1：它不是普通文件").arg(zero)},
        {socket, u("无法读取设置文件 %1：它不是普通文件").arg(socket)},
        {loop, u("无法读取设置文件 %1：它是一串绕回自身的符号链接").arg(loop)},
        {huge, u("无法读取设置文件 %1：它有 %2 字节，设置文件最多 1048576 字节").arg(huge).arg(large.size())},
        {full, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const InstallationSettings settings(c.file);
        EXPECT_TRUE(settings.problem().startsWith(c.problem)) << settings.problem().toStdString();
        EXPECT_EQ(settings.value(u("Database"), u("Password"), u("<none>")), c.problem.isEmpty() ? u("Kassa-2026") : u("<none>"));
        EXPECT_EQ(iniRead(c.file, u("Option"), u("bs"), u("默认")), c.problem.isEmpty() ? u("x") : u("默认"));
    }
    ::close(listening);
}

// The two kinds of INI file read a line alike but for their comments and their values: the data
// folder's Quillon.ini keeps a value as written, the installation settings drop its blanks.
TEST(IniLines, TheTwoKindsOfFileDifferOnlyInCommentsAndValues)
{
    const ini::Dialect profile{u";", ini::ValueRule::AsWritten};
    const ini::Dialect settings{u"#;", ini::ValueRule::Trimmed};
    struct Case {
        const char *line;
        ini::Line::Kind kind;
        const char *name;
        const char *profileValue, *settingsValue;
        ini::Line::Kind profileKind;  // where the kinds differ
    };
    using L = ini::Line;
    const Case cases[] = {
        {"Password = x ", L::Key, "Password", " x ", "x", L::Key},
        {"\tPassword\t=\t\" x \"\t", L::Key, "Password", "\t\" x \"\t", " x ", L::Key},
        {"Password==x=", L::Key, "Password", "=x=", "=x=", L::Key},
        {" = x", L::Key, "", " x", "x", L::Key},
        {"  [ Database ]  ", L::Section, "Database", "", "", L::Section},
        {"; note=1", L::Comment, "", "", "", L::Comment},
        {"# note=1", L::Comment, "", "", "", L::Key},
        {"Password x", L::Other, "", "", "", L::Other},
        {" \t ", L::Blank, "", "", "", L::Blank},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const QString text = u(c.line);
        const ini::Line p = ini::readLine(text, profile), s = ini::readLine(text, settings);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(p.kind, c.profileKind);
        if (c.kind == L::Key || c.kind == L::Section)
            EXPECT_EQ(s.name.toString(), u(c.name));
        if (c.kind == L::Key) {
            EXPECT_EQ(p.name.toString(), u(c.name));
            EXPECT_EQ(p.value.toString(), u(c.profileValue));
            EXPECT_EQ(s.value.toString(), u(c.settingsValue));
        }
    }
    // A header with text after its "]", or none: a section all the same, but not closed.
    for (const char *line : {"[Database", "[Database]x"}) {
        const QString text = u(line);
        const ini::Line l = ini::readLine(text, settings);
        EXPECT_EQ(l.kind, L::Section) << line;
        EXPECT_FALSE(l.closed) << line;
        EXPECT_EQ(l.name.toString(), u("Database")) << line;
    }
}

TEST_F(OsFiles, IniWriteChangesOnlyTheValueAndKeepsTheEncoding)
{
    struct Case
    {
        const char *name;
        QByteArray before;
        const char *section;
        const char *key;
        const char *value;
        QByteArray after;
    };
    const Case cases[] = {
        {"GBK value replaced, other lines and missing last line end kept",
         gbk("; 收费\r\n[Option]\r\n BS =旧值\r\nnext= 门诊 \r\n\r\n[Other]\r\nbs=x"),
         "option", "bs", "药品",
         gbk("; 收费\r\n[Option]\r\n BS =药品\r\nnext= 门诊 \r\n\r\n[Other]\r\nbs=x")},
        {"UTF-8 stays UTF-8",
         utf8("[Option]\nbs=旧值\n[其他]\nk=门诊\n"), "Option", "bs", "新 值 ",
         utf8("[Option]\nbs=新 值 \n[其他]\nk=门诊\n")},
        {"BOM kept",
         utf8("\xEF\xBB\xBF[Option]\r\nbs=a\r\n"), "Option", "bs", "收费",
         utf8("\xEF\xBB\xBF[Option]\r\nbs=收费\r\n")},
        {"key added after the last key of its section, before the blank line",
         gbk("[Option]\r\nbs=收费\r\n\r\n[Other]\r\nk=1\r\n"), "Option", "count", "3",
         gbk("[Option]\r\nbs=收费\r\ncount=3\r\n\r\n[Other]\r\nk=1\r\n")},
        {"key added to a section that is the last line, file's LF kept",
         utf8("k=1\n[Option]"), "Option", "bs", "x", utf8("k=1\n[Option]\nbs=x\n")},
        {"section appended after a last line without line end",
         gbk("[Option]\r\nbs=收费"), "日志", "count", "12",
         gbk("[Option]\r\nbs=收费\r\n[日志]\r\ncount=12\r\n")},
        {"first of two same-named sections gets the key",
         utf8("[A]\nx=1\n[B]\n[a]\ny=2\n"), "A", "z", "3", utf8("[A]\nx=1\nz=3\n[B]\n[a]\ny=2\n")},
    };
    for (const Case &c : cases) {
        const QString file = write(u("adlog.INI"), c.before);
        EXPECT_TRUE(iniWrite(file, u(c.section), u(c.key), u(c.value))) << c.name;
        EXPECT_EQ(read(file), c.after) << c.name;
        EXPECT_EQ(iniRead(file, u(c.section), u(c.key), u("DEFAULT")), u(c.value)) << c.name;
    }
}

TEST_F(OsFiles, IniWriteCreatesANewFileInGbkWithCrLf)
{
    const QString file = path(u("adlog.INI"));
    ASSERT_TRUE(iniWrite(file, u("Option"), u("bs"), u("门诊")));
    ASSERT_TRUE(iniWrite(file, u("Option"), u("count"), u("1")));
    EXPECT_EQ(read(file), gbk("[Option]\r\nbs=门诊\r\ncount=1\r\n"));
}

TEST_F(OsFiles, IniWriteReadsBackValuesWhoseGbkBytesLookLikeUtf8)
{
    // "药品" in GBK is D2 A9 C6 B7, which is also valid UTF-8: a new or ASCII-only file holding
    // it in GBK would read back as other characters.
    const QString fresh = path(u("fresh.ini"));
    const QString ascii = write(u("ascii.ini"), "[Option]\r\nbs=1\r\n");
    for (const QString &file : {fresh, ascii}) {
        ASSERT_TRUE(iniWrite(file, u("Option"), u("name"), u("药品")));
        EXPECT_EQ(iniRead(file, u("Option"), u("name"), QString()), u("药品")) << file.toStdString();
        EXPECT_EQ(iniRead(file, u("Option"), u("bs"), u("1")), u("1"));
    }
}

TEST_F(OsFiles, IniWriteRefusesWhatItCannotWriteAndLeavesTheFileAlone)
{
    const QByteArray original = gbk("[Option]\r\nbs=收费\r\n");
    const QString file = write(u("Quillon.ini"), original);
    struct Case { QString file; const char *section; const char *key; const char *value; };
    const Case cases[] = {
        {unwritable(u("new.ini")), "Option", "bs", "x"},
        {path(u("no/such/folder.ini")), "Option", "bs", "x"},
        {file, "Option", "bs", "two\r\nlines"},
        {file, "Option", "a=b", "x"},
        {file, "Op]tion", "bs", "x"},
        {file, " ", "bs", "x"},
        {file, "Option", "", "x"},
        {file, "Option", ";bs", "x"},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(iniWrite(c.file, u(c.section), u(c.key), u(c.value)))
                << c.file.toStdString() << " [" << c.section << "] " << c.key;
    EXPECT_EQ(read(file), original);
    EXPECT_FALSE(QFileInfo::exists(path(u("no"))));
}

TEST_F(OsFiles, IniWriteRefusesNamesGbkCannotHoldSoNoNameShadowsAnother)
{
    // In GBK "😀" and "𠀀" could only be "?": [A?] or "k?" would then answer for another name.
    const QByteArray original = gbk("[A?]\r\nk?=收费\r\n[Option]\r\nbs=1\r\n");
    const QString file = write(u("Quillon.ini"), original);
    struct Case { const char *section; const char *key; };
    const Case refused[] = {
        {"A😀", "bs"},
        {"Option", "k😀"},
        {"A?", "k😀"},
        {"𠀀", "𠀀"},
        {"Option", "bs\xEF\xBF\xBE"},  // a non-character, no GBK byte either
    };
    for (const Case &c : refused) {
        EXPECT_FALSE(iniWrite(file, u(c.section), u(c.key), u("x"))) << c.section << " " << c.key;
        EXPECT_EQ(read(file), original) << c.section << " " << c.key;
    }
    EXPECT_EQ(iniRead(file, u("A?"), u("k?"), QString()), u("收费"));

    // A value may still hold them ("?" as documented), and a UTF-8 file holds any name.
    EXPECT_TRUE(iniWrite(file, u("Option"), u("bs"), u("😀")));
    EXPECT_EQ(iniRead(file, u("Option"), u("bs"), QString()), u("?"));
    const QString utf8File = write(u("utf8.ini"), utf8("[选项]\nk=门诊\n"));
    EXPECT_TRUE(iniWrite(utf8File, u("A😀"), u("k😀"), u("x")));
    EXPECT_EQ(iniRead(utf8File, u("A😀"), u("k😀"), QString()), u("x"));
    EXPECT_EQ(iniRead(utf8File, u("A?"), u("k?"), u("none")), u("none"));
}

TEST_F(OsFiles, AppendLinesWritesGbkWithCrLfAndAppends)
{
    const QString file = path(u("log.txt"));
    ASSERT_TRUE(appendLines(file, {u("收费 1"), u("")}));
    ASSERT_TRUE(appendLines(file, {u("退费")}));
    ASSERT_TRUE(appendLines(file, {}));
    EXPECT_EQ(read(file), gbk("收费 1\r\n\r\n退费\r\n"));
}

TEST_F(OsFiles, AppendLinesFailsCleanlyWhenTheFileCannotBeOpened)
{
    QDir(path(u("folder"))).mkpath(u("."));
    const QString files[] = {unwritable(u("log.txt")), path(u("folder")), QString()};
    for (const QString &file : files)
        EXPECT_FALSE(appendLines(file, {u("收费")})) << file.toStdString();
    EXPECT_EQ(read(path(u("plain"))), QByteArray("x"));
}

TEST_F(OsFiles, FileExistsOnlyForRegularFiles)
{
    QDir(path(u("folder"))).mkpath(u("."));
    write(u("收费.ini"), "x");
    QFile::link(path(u("收费.ini")), path(u("link.ini")));
    struct Case { QString path; bool exists; };
    const Case cases[] = {
        {path(u("收费.ini")), true},
        {path(u("link.ini")), true},
        {path(u("folder")), false},
        {path(u("missing.ini")), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fileExists(c.path), c.exists) << c.path.toStdString();
}

TEST_F(OsFiles, ADatabasesFilesAreKnownByEveryNameWhileItIsOpen)
{
    QDir(path(u("数据"))).mkpath(u("."));
    const QString db = write(u("数据/quillon.db"), "SQLite format 3");
    write(u("数据/other.db"), "x");
    const QStringList files{db, db + u("-wal"), db + u("-shm"), db + u("-journal")};
    const int owner = 0;
    setDatabaseFiles(&owner, files);
    QFile::link(db, path(u("link.prn")));
    QFile::link(db + u("-wal"), path(u("log.pdf")));  // the log does not exist yet
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(path(u("hard.prn"))).constData()), 0);
    const QString before = currentDirectory();
    ASSERT_TRUE(setCurrentDirectory(path(u("数据"))));
    struct Case { QString path; bool database; };
    const Case cases[] = {
        {db, true},
        {u("quillon.db"), true},                          // relative to the working folder
        {path(u("数据/../数据/quillon.db")), true},
        {path(u("link.prn")), true},                      // a symbolic link to it
        {path(u("hard.prn")), true},                      // another name of the same file
        {u("quillon.db-wal"), true},                      // its log, before it exists
        {path(u("log.pdf")), true},                       // a link to the log that would create it
        {u("quillon.db-shm"), true},
        {u("quillon.db-journal"), true},
        {u("other.db"), false},
        {u("quillon.db.prn"), false},
        {path(u("quillon.db")), false},                   // the same name in another folder
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isDatabaseFile(c.path), c.database) << c.path.toStdString();
    setDatabaseFiles(&owner, {});
    EXPECT_FALSE(isDatabaseFile(db)) << "a closed database's files are nobody's";
    ASSERT_TRUE(setCurrentDirectory(before));
}

TEST_F(OsFiles, NoSettingsLogOrPictureNameReachesAnOpenDatabasesFile)
{
    // Text a reader would take, so that only the refusal keeps it out.
    const QByteArray held = "[Option]\r\nbs=MZ\r\n";
    const QString db = write(u("quillon.db"), held);
    QFile::link(db, path(u("Quillon.ini")));
    QFile::link(db, path(u("YLBZ.bmp")));
    const int owner = 0;
    setDatabaseFiles(&owner, {db});
    const QString before = currentDirectory();
    ASSERT_TRUE(setCurrentDirectory(path(QString())));
    for (const QString &name : {db, u("Quillon.ini")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(iniRead(name, u("Option"), u("bs"), u("none")), u("none"));
        EXPECT_FALSE(iniWrite(name, u("Option"), u("bs"), u("AB")));
        EXPECT_FALSE(appendLines(name, {u("系统错误")}));
    }
    for (const QString &picture : {db, u("quillon.db"), u("YLBZ.bmp")})
        EXPECT_TRUE(findPicture(picture).isEmpty()) << picture.toStdString();
    EXPECT_EQ(read(db), held);
    EXPECT_TRUE(QFileInfo(path(u("Quillon.ini"))).isSymLink());
    setDatabaseFiles(&owner, {});
    EXPECT_EQ(iniRead(db, u("Option"), u("bs"), u("none")), u("MZ")) << "a file nobody holds open is read as any other";
    ASSERT_TRUE(setCurrentDirectory(before));
}

TEST_F(OsFiles, CurrentDirectoryChangesOnlyToExistingFolders)
{
    const QString before = currentDirectory();
    QDir(path(u("数据"))).mkpath(u("."));
    ASSERT_TRUE(setCurrentDirectory(path(u("数据"))));
    EXPECT_EQ(QFileInfo(currentDirectory()).canonicalFilePath(),
              QFileInfo(path(u("数据"))).canonicalFilePath());
    EXPECT_FALSE(setCurrentDirectory(path(u("missing"))));
    EXPECT_FALSE(setCurrentDirectory(QString()));
    EXPECT_EQ(QFileInfo(currentDirectory()).canonicalFilePath(),
              QFileInfo(path(u("数据"))).canonicalFilePath());
    ASSERT_TRUE(setCurrentDirectory(before));
}

TEST(OsPaths, NativePathTurnsBackslashesIntoSlashes)
{
    struct Case { const char *configured; const char *native; };
    const Case cases[] = {
        {"help\\index.htm", "help/index.htm"},
        {"..\\报表\\收费.txt", "../报表/收费.txt"},
        {"already/native", "already/native"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nativePath(u(c.configured)), u(c.native)) << c.configured;
}

// Documents go to a recording handler: a test must never open a browser or a viewer.
class OpenDocument : public OsFiles
{
protected:
    void SetUp() override
    {
        OsFiles::SetUp();
        setOpenDocumentHandler([this](const QUrl &url) {
            m_opened.append(url);
            return m_answer;
        });
    }
    void TearDown() override { setOpenDocumentHandler({}); }

    QList<QUrl> m_opened;
    bool m_answer = true;
};

TEST_F(OpenDocument, LocalPathsBecomeFileUrlsAndAddressesPassUnchanged)
{
    const QString before = currentDirectory();
    ASSERT_TRUE(setCurrentDirectory(path(QString())));
    const QString absolute = QDir(currentDirectory()).filePath(u("收费 说明.html"));
    struct Case { QString target; QUrl expected; };
    const Case cases[] = {
        {u("收费 说明.html"), QUrl::fromLocalFile(absolute)},
        {absolute, QUrl::fromLocalFile(absolute)},
        {u("https://www.example.org/help?id=1&x=收费"),
         QUrl(u("https://www.example.org/help?id=1&x=收费"))},
        {u("file:///tmp/a.html"), QUrl(u("file:///tmp/a.html"))},
    };
    for (const Case &c : cases) {
        m_opened.clear();
        EXPECT_TRUE(openDocument(c.target)) << c.target.toStdString();
        ASSERT_EQ(m_opened.size(), 1) << c.target.toStdString();
        EXPECT_EQ(m_opened.first(), c.expected) << m_opened.first().toString().toStdString();
    }
    ASSERT_TRUE(setCurrentDirectory(before));
}

TEST_F(OpenDocument, ReportsTheHandlersAnswerAndNeverOpensEmptyText)
{
    m_answer = false;
    EXPECT_FALSE(openDocument(u("https://www.example.org/")));
    EXPECT_EQ(m_opened.size(), 1);
    m_opened.clear();
    EXPECT_FALSE(openDocument(QString()));
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST(Programs, FirstInstalledProgramSkipsNamesNotOnPath)
{
    QString found = u("stale");
    ASSERT_TRUE(firstInstalledProgram({u("no-such-calculator-x1"), u(""), u("sh")}, &found));
    EXPECT_TRUE(QFileInfo(found).isAbsolute()) << found.toStdString();
    EXPECT_EQ(QFileInfo(found).fileName(), u("sh"));
    EXPECT_TRUE(QFileInfo(found).isExecutable());

    EXPECT_FALSE(firstInstalledProgram({u("no-such-calculator-x1"), u("no-such-calculator-x2")},
                                       &found));
    EXPECT_TRUE(found.isEmpty());
    EXPECT_FALSE(firstInstalledProgram({}, nullptr));
}

TEST(Programs, StartProgramTellsWhetherTheProgramStarted)
{
    EXPECT_TRUE(startProgram(u("true"), {u("argument with blanks; no shell")}));
    EXPECT_FALSE(startProgram(u("/no/such/program")));
    EXPECT_FALSE(startProgram(QString()));
}

namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, std::optional<QByteArray> value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~ScopedEnv() { set(m_old); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    std::optional<QByteArray> m_old;
};

} // namespace

TEST(InstallationSettingsPath, ComesFromTheEnvironment)
{
    const QString home = QDir::homePath();
    struct Case
    {
        std::optional<QByteArray> settings;
        std::optional<QByteArray> configHome;
        QString expected;
    };
    const Case cases[] = {
        {QByteArray("/etc/quillon/site.ini"), QByteArray("/xdg"), u("/etc/quillon/site.ini")},
        {std::nullopt, QByteArray("/xdg"), u("/xdg/quillon/quillon.ini")},
        {QByteArray(""), QByteArray("/xdg"), u("/xdg/quillon/quillon.ini")},
        {std::nullopt, std::nullopt, home + u("/.config/quillon/quillon.ini")},
        {std::nullopt, QByteArray("relative/dir"), home + u("/.config/quillon/quillon.ini")},
    };
    for (const Case &c : cases) {
        ScopedEnv settings("QUILLON_SETTINGS", c.settings);
        ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(installationSettingsPath(), c.expected);
    }
}

// The ways an administrator writes the file, and what the program takes from each.
TEST_F(OsFiles, InstallationSettingsAreReadAsAdministratorsWriteThem)
{
    struct Case
    {
        const char *written;
        std::optional<QString> password; // nullopt: no password taken
    };
    const Case cases[] = {
        {"[Database]\nPassword=Kassa-2026\n", u("Kassa-2026")},
        {"[Database]\nPassword = Kassa-2026\n", u("Kassa-2026")},
        {"[Database]\nPassword=Kassa-2026 \n", u("Kassa-2026")},
        {"  [ Database ]  \n\tPassword\t=\t Kassa-2026\t \n", u("Kassa-2026")},
        {"[Database]\r\nPassword = Kassa-2026\r\n", u("Kassa-2026")},
        {"\xEF\xBB\xBF[DATABASE]\npassword=Kassa-2026", u("Kassa-2026")},
        {"# the server's\n; password\n\n[Database]\n# Password=old\nPassword=Kassa-2026\n", u("Kassa-2026")},
        // Characters other INI readers take for comments, lists or escapes are the value's own.
        {"[Database]\nPassword = p;x,y\\z#w \n", u("p;x,y\\z#w")},
        {"[Database]\nPassword==x=\n", u("=x=")},
        {"[Database]\nPassword = 收费 2026\n", u("收费 2026")},
        // Quotes keep blanks at the ends, and are dropped.
        {"[Database]\nPassword = \" p@ss word \"\n", u(" p@ss word ")},
        {"[Database]\nPassword=\"\"\n", QString()},
        {"[Database]\nPassword=\n", QString()},
        {"[Database]\nPassword=\"x\n", u("\"x")},
        // The last of a repeated key counts, also across a repeated section.
        {"[Database]\nPassword=old\nPassword=Kassa-2026\n", u("Kassa-2026")},
        {"[Database]\nPassword=first\n[Web]\n[Database]\nPassword=second\n", u("second")},
        {"[Database]\nPassword=Kassa-2026\n[Database]\nUser=x\n", u("Kassa-2026")},
        {"[Web]\nPassword=elsewhere\n", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written);
        const InstallationSettings settings(write(u("quillon.ini"), utf8(c.written)));
        EXPECT_TRUE(settings.isLoaded());
        EXPECT_EQ(settings.problem(), QString());
        EXPECT_EQ(settings.value(u("Database"), u("Password"), u("<none>")), c.password.value_or(u("<none>")));
        EXPECT_EQ(settings.value(u(" database "), u("PASSWORD"), u("<none>")), c.password.value_or(u("<none>")));
    }

    const InstallationSettings missing(path(u("missing.ini")));
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.problem(), QString());
    EXPECT_EQ(missing.value(u("Database"), u("Password"), u("d")), u("d"));
}

// A line the program cannot read is named by its file and number, never taken silently; the
// line itself is not shown, as it may hold the password. The first such line is named.
TEST_F(OsFiles, InstallationSettingsNameTheLineTheyCannotRead)
{
    struct Case
    {
        QByteArray written;
        int line;
        const char *why;
        std::optional<QString> password; // what is read all the same
    };
    const Case cases[] = {
        {"[Database\nPassword=x\n", 1, "节名缺少“]”", std::nullopt},
        {"[Printer]\nQueue=r\n[Database\nPassword=x\n", 3, "节名缺少“]”", std::nullopt},
        {"[Database]\nPassword Kassa-2026\n", 2, "没有“=”", std::nullopt},
        {"[Database]\n = Kassa-2026\n", 2, "“=”前没有名称", std::nullopt},
        {"[]\nPassword=x\n", 1, "节名为空", std::nullopt},
        {"[Database]\r\nPassword=x\r\n[Web]\r\nRoot=" + gbk("收费") + "\r\nOther\r\n", 4, "不是 UTF-8 文字", u("x")},
        // A NUL would cut the password short where it is handed on: "Kassa-2026" would log in.
        {QByteArray("[Database]\nPassword=Kassa-2026\0junk\n", 36), 2, "含有空字节（NUL）", std::nullopt},
        {QByteArray("[Database]\nPassword=Kassa-2026\n# \0\n", 35), 3, "含有空字节（NUL）", u("Kassa-2026")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        const QString file = write(u("quillon.ini"), c.written);
        const InstallationSettings settings(file);
        EXPECT_TRUE(settings.problem().startsWith(u("设置文件 %1 第 %2 行无法读取：%3").arg(file).arg(c.line).arg(u(c.why))))
            << settings.problem().toStdString();
        EXPECT_FALSE(settings.problem().contains(u("Kassa")));
        EXPECT_EQ(settings.value(u("Database"), u("Password"), u("<none>")), c.password.value_or(u("<none>")));
    }

    // A file there that cannot be read at all is one too; the files after it still count.
    QDir().mkpath(path(u("folder.ini")));
    write(u("machine.ini"), "[Database]\nPassword=machine\n");
    const InstallationSettings folder(QStringList{path(u("folder.ini")), path(u("machine.ini"))});
    EXPECT_TRUE(folder.problem().startsWith(u("无法读取设置文件 %1：它是一个文件夹").arg(path(u("folder.ini")))))
        << folder.problem().toStdString();
    EXPECT_EQ(folder.value(u("Database"), u("Password")), u("machine"));
}

// The workstation's file is set up once (the printer, the password); every cashier who logs in
// reads it, and a cashier's own file changes only the keys it holds.
TEST_F(OsFiles, TheWorkstationsSettingsServeEveryUserAndTheirOwnFileWinsKeyByKey)
{
    auto file = [&](const QString &name, const char *text) {
        QDir().mkpath(QFileInfo(path(name)).path());
        return write(name, utf8(text));
    };
    const QString machine = file(u("etc/xdg/quillon/quillon.ini"),
                                 "[Printer]\nQueue=receipts\nServer=cups.clinic.lan\nOffsetDown=-1.5\n"
                                 "[Database]\nPassword=clinic secret\n");
    // A later folder of the list counts only where the earlier ones are silent.
    file(u("vendor/quillon/quillon.ini"), "[Printer]\nQueue=vendor\nOffsetAcross=2\n[Web]\nRoot=https://vendor.example\n");
    const QString cashier2 = file(u("cashier2/config/quillon/quillon.ini"), "[printer]\nQueue=front desk\nServer=\n");
    QDir().mkpath(path(u("cashier1")));

    ScopedEnv noExplicitFile("QUILLON_SETTINGS", std::nullopt);
    ScopedEnv dirs("XDG_CONFIG_DIRS", (path(u("etc/xdg")) + u(":relative/xdg:") + path(u("vendor"))).toLocal8Bit());
    EXPECT_EQ(machineSettingsPaths(), (QStringList{machine, path(u("vendor/quillon/quillon.ini"))}));

    struct User
    {
        const char *who;
        QByteArray home, configHome;
        QString ownFile, queue, server, queueFile;
    };
    const User users[] = {
        {"a cashier without a file of their own", path(u("cashier1")).toLocal8Bit(), QByteArray(),
         path(u("cashier1/.config/quillon/quillon.ini")), u("receipts"), u("cups.clinic.lan"), machine},
        // An empty value is the cashier's too: CUPS's own choice of scheduler.
        {"a cashier whose file names another queue", path(u("cashier1")).toLocal8Bit(), path(u("cashier2/config")).toLocal8Bit(),
         cashier2, u("front desk"), QString(), cashier2},
    };
    for (const User &user : users) {
        SCOPED_TRACE(user.who);
        ScopedEnv home("HOME", user.home);
        ScopedEnv configHome("XDG_CONFIG_HOME", user.configHome.isEmpty() ? std::nullopt : std::optional(user.configHome));
        const InstallationSettings settings;
        EXPECT_TRUE(settings.isLoaded());
        EXPECT_EQ(settings.path(), user.ownFile);
        EXPECT_EQ(settings.value(u("Printer"), u("Queue")), user.queue);
        EXPECT_EQ(settings.value(u("Printer"), u("Server"), u("unset")), user.server);
        EXPECT_EQ(settings.value(u("Printer"), u("OffsetDown")), u("-1.5"));
        EXPECT_EQ(settings.value(u("Printer"), u("OffsetAcross")), u("2"));
        EXPECT_EQ(settings.value(u("Database"), u("Password")), u("clinic secret"));
        EXPECT_EQ(settings.value(u("Web"), u("Root")), u("https://vendor.example"));
        EXPECT_EQ(settings.value(u("Web"), u("Missing"), u("d")), u("d"));
        // A message about a value names the line that holds it.
        EXPECT_EQ(settings.place(u("printer"), u("QUEUE")).file, user.queueFile);
        EXPECT_EQ(settings.place(u("printer"), u("QUEUE")).line, 2);
        EXPECT_EQ(settings.place(u("Database"), u("Password")).file, machine);
        EXPECT_EQ(settings.place(u("Database"), u("Password")).line, 6);
        EXPECT_EQ(settings.place(u("Web"), u("Missing")).line, 0);
    }

    // Without XDG_CONFIG_DIRS the workstation's file is /etc/xdg's.
    ScopedEnv unset("XDG_CONFIG_DIRS", std::nullopt);
    EXPECT_EQ(machineSettingsPaths(), QStringList{u("/etc/xdg/quillon/quillon.ini")});
}

// The build tree holds the delivered files as an installation does: the pop-ups' pictures beside
// the programs, the database scripts in the share folder found from the programs' place.
TEST(ProgramFiles, AreFoundBesideTheProgramFirstThenInTheShareFolder)
{
    const QString own = QCoreApplication::applicationDirPath();
    const QStringList folders = programFolders();
    ASSERT_EQ(folders.size(), 2) << folders.join(u(", ")).toStdString();
    EXPECT_EQ(folders[0], own);
    const QString share = folders[1];
    EXPECT_NE(share, own);

    // One name in both folders, one only in the share folder; removed again whatever happens.
    const QString both = u("program-files-test-%1").arg(QCoreApplication::applicationPid());
    struct Remove {
        QStringList dirs;
        ~Remove()
        {
            for (const QString &d : dirs)
                QDir(d).removeRecursively();
        }
    } remove{{QDir(own).filePath(both), QDir(share).filePath(both)}};
    for (const QString &dir : remove.dirs)
        ASSERT_TRUE(QDir().mkpath(dir));
    for (const QString &file : {QDir(own).filePath(both + u("/Same.txt")), QDir(share).filePath(both + u("/same.txt")),
                                QDir(share).filePath(both + u("/only shared.txt"))}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    struct Case {
        QString name;
        QString file;    // what findProgramFile gives
        QString folder;  // what findProgramFolder gives
    };
    const Case cases[] = {
        {both + u("/same.txt"), QDir(own).filePath(both + u("/Same.txt")), QString()},
        {both + u("\\ONLY SHARED.TXT"), QDir(share).filePath(both + u("/only shared.txt")), QString()},
        {u("resource\\Min.BMP"), QDir(own).filePath(u("resource/min.bmp")), QString()},
        {u("db/schema.sql"), QDir(share).filePath(u("db/schema.sql")), QString()},
        {u("DB"), QString(), QDir(share).filePath(u("db"))},
        {both, QString(), QDir(own).filePath(both)},
        // Nothing outside the folders, and nothing that is not there.
        {u("../bin/resource/min.bmp"), QString(), QString()},
        {u("..\\") + QFileInfo(own).fileName() + u("\\resource\\min.bmp"), QString(), QString()},
        {QDir(own).filePath(u("resource/min.bmp")), QString(), QString()},
        {u("\\etc\\passwd"), QString(), QString()},
        {u("db/nothing.sql"), QString(), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(findProgramFile(c.name), c.file);
        EXPECT_EQ(findProgramFolder(c.name), c.folder);
    }
}
