/*
 * Tests gf_apperror, which appends a GBK record of the error held in platform::ui::error() to
 * AppError.txt in the working directory. It shows the same details in a YesNo box and returns 1. A
 * halt with Close handling is requested only for the Yes answer. The fixture moves the working
 * directory into a temporary folder, so each test starts without a log.
 */
#include "platform/text/gbk.h"
#include "platform/ui/halt.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/system_error.h"
#include "utility/gf_apperror.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AppErrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = QDir::currentPath();
        // The log is written relative to the working directory, so it lands in the temporary
        // folder.
        QDir::setCurrent(dir.path());
    }
    // Restores the working directory so that later tests do not write into a removed folder.
    void TearDown() override { QDir::setCurrent(previous); }
    // Fills the shared error record. Only number, text and line vary between tests.
    void fail(int number, const QString &text, int line)
    {
        auto &e = platform::ui::error();
        e.number = number;
        e.text = text;
        e.windowMenu = QStringLiteral("w_sj");
        e.object = QStringLiteral("cb_1");
        e.script = QStringLiteral("clicked");
        e.line = line;
    }
    QByteArray log()
    {
        QFile f(dir.filePath(QStringLiteral("AppError.txt")));
        // An absent log reads as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    QString previous;
    platform::ui::ScriptedResponder responder;
    platform::ui::HaltRecorder halts;
};

// The record as it must stand in the file, with the time line matched apart.
void expectRecord(const QByteArray &bytes, const QStringList &body)
{
    const QStringList lines = platform::text::fromGbk(bytes).split(QStringLiteral("\r\n"));
    // The record spans eleven lines: an empty line, an '=' rule of 78 characters after "//", a
    // timestamp line, a '-' rule, six detail lines, and a closing '=' rule.
    ASSERT_GE(lines.size(), 11);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("//") + QString(78, QLatin1Char('=')));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^// \\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2}$")).match(lines[2]).hasMatch())
        << lines[2].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("//") + QString(78, QLatin1Char('-')));
    EXPECT_EQ(lines.mid(4, 6), body);
    EXPECT_EQ(lines[10], lines[1]);
}

TEST_F(AppErrorTest, RecordIsAppendedInGbkAndNoGoesOn)
{
    fail(-3, QString(), 0);
    // Answer 2 is No, so no halt is requested.
    responder.answer(2);
    EXPECT_EQ(gf_apperror(), 1);
    EXPECT_TRUE(halts.requests().isEmpty());
    const QByteArray first = log();
    EXPECT_TRUE(first.endsWith("\r\n"));
    expectRecord(first, {QStringLiteral("   1.代号：-3"), QStringLiteral("   2.信息："), QStringLiteral("   3.对象：w_sj"),
                         QStringLiteral("   4.控件：cb_1"), QStringLiteral("   5.脚本：clicked"), QStringLiteral("   6.行号：第 0 行")});
    // Ten line ends inside the record, plus one CR LF before it, give eleven. The record therefore
    // starts with an empty line.
    EXPECT_EQ(first.count("\r\n"), 11);

    ASSERT_EQ(responder.boxes().size(), 1);
    const auto &box = responder.boxes().first();
    EXPECT_EQ(box.title, QStringLiteral("提示信息"));
    // The box joins the details with bare LF and no indent, unlike the file's CR LF and
    // three-space indent.
    EXPECT_EQ(box.text, QStringLiteral("\n系统发生错误，请记录以下错误信息后联系管理员处理。\n\n1.代号：-3\n2.信息：\n3.对象：w_sj\n4.控件：cb_1\n5.脚本：clicked\n6.行号：第 0 行\n\n是否退出系统?"));
    EXPECT_EQ(box.buttons, platform::ui::YesNo);
    EXPECT_EQ(box.defaultButton, 1);

    // A second error adds a second whole record after the first.
    fail(12, QStringLiteral("除数为零"), 12);
    responder.answer(2);
    gf_apperror();
    const QByteArray both = log();
    // The first record is kept byte for byte, so the log is appended to and not replaced.
    EXPECT_TRUE(both.startsWith(first));
    expectRecord(both.mid(first.size()), {QStringLiteral("   1.代号：12"), QStringLiteral("   2.信息：除数为零"), QStringLiteral("   3.对象：w_sj"),
                                          QStringLiteral("   4.控件：cb_1"), QStringLiteral("   5.脚本：clicked"), QStringLiteral("   6.行号：第 12 行")});
}

TEST_F(AppErrorTest, YesHaltsWithCloseHandling)
{
    fail(1, QStringLiteral("x"), 3);
    // Answer 1 is Yes.
    responder.answer(1);
    gf_apperror();
    ASSERT_EQ(halts.requests().size(), 1);
    EXPECT_EQ(halts.requests().first().kind, platform::ui::HaltKind::Close);
}

TEST_F(AppErrorTest, AnUnwritableLogStillShowsTheDetails)
{
    // A folder where the log file would be: nothing can be written, the box still comes.
    QDir(dir.path()).mkdir(QStringLiteral("AppError.txt"));
    fail(5, QStringLiteral("y"), 1);
    responder.answer(2);
    EXPECT_EQ(gf_apperror(), 1);
    // The failed write shows no extra box, and the details box still appears.
    EXPECT_EQ(responder.boxes().size(), 1);
}

} // namespace
