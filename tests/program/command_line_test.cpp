#include "tests/program/workstation.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The programs' command lines, as a user types them: the programs are run for real.
namespace {

struct Outcome {
    int exitCode = -1;
    bool crashed = false;
    QString out, err;
};

// Runs one of the programs built beside the tests. Without a display unless one is given: help
// and version must not need one.
Outcome run(const QString &program, const QStringList &arguments, const QString &platform = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(program), arguments);
    Outcome result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not end");
        return result;
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Every program the installation puts into bin/.
const QStringList programs = {QStringLiteral("quillon"), QStringLiteral("quillon-dbinit"), QStringLiteral("quillon-render"),
                              QStringLiteral("zixun"), QStringLiteral("zixunright")};

} // namespace

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay)
{
    // What each program's help must name besides the standard options.
    const QMap<QString, QStringList> own = {
        {QStringLiteral("quillon"), {QStringLiteral("data folder")}},
        {QStringLiteral("quillon-dbinit"),
         {QStringLiteral("--connect <connection>"), QStringLiteral("--demo"), QStringLiteral("--if-missing"),
          QStringLiteral("--scripts <folder>"), QStringLiteral("[Database] Password")}},
        {QStringLiteral("quillon-render"),
         {QStringLiteral("--print-job <serial>"), QStringLiteral("--window <name>"), QStringLiteral("--connect <connection>"),
          QStringLiteral("--arg <value>"), QStringLiteral("[view] out")}},
        {QStringLiteral("zixun"), {QStringLiteral("[address]")}},
        {QStringLiteral("zixunright"), {QStringLiteral("[address]")}},
    };
    for (const QString &program : programs) {
        for (const QString &option : {QStringLiteral("--version"), QStringLiteral("-v")}) {
            SCOPED_TRACE((program + QLatin1Char(' ') + option).toStdString());
            const Outcome r = run(program, {option});
            EXPECT_FALSE(r.crashed) << r.err.toStdString();
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1 \\d+\\.\\d+(\\.\\d+)?\\n$").arg(QRegularExpression::escape(program)))
                            .match(r.out)
                            .hasMatch())
                << r.out.toStdString();
        }
        for (const QString &option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            SCOPED_TRACE((program + QLatin1Char(' ') + option).toStdString());
            const Outcome r = run(program, {option});
            EXPECT_FALSE(r.crashed) << r.err.toStdString();
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: "))) << r.out.toStdString();
            for (const QString &text : own.value(program) + QStringList{QStringLiteral("--version"), QStringLiteral("--help")})
                EXPECT_TRUE(r.out.contains(text)) << text.toStdString() << " missing in\n" << r.out.toStdString();
        }
    }
    // Help asked beside the toolkit's own options, and with a mistake on the same line.
    const Outcome beside = run(QStringLiteral("quillon"), {QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")});
    EXPECT_EQ(beside.exitCode, 0) << beside.err.toStdString();
    EXPECT_TRUE(beside.out.startsWith(QStringLiteral("Usage: ")));
    const Outcome withMistake = run(QStringLiteral("quillon-dbinit"), {QStringLiteral("--no-such-option"), QStringLiteral("--version")});
    EXPECT_EQ(withMistake.exitCode, 0) << withMistake.err.toStdString();
    EXPECT_TRUE(withMistake.out.startsWith(QStringLiteral("quillon-dbinit ")));
    // A help word as an option's value is that value, not a request: the render tool then goes on
    // with the line as before (and fails, as there is no view).
    const Outcome asValue = run(QStringLiteral("quillon-render"), {QStringLiteral("--arg"), QStringLiteral("-v")});
    EXPECT_NE(asValue.exitCode, 0) << asValue.err.toStdString();
    EXPECT_TRUE(asValue.out.isEmpty()) << asValue.out.toStdString();
}

TEST(CommandLine, AMistakeIsReportedWithAPointerToHelpAndOpensNothing)
{
    struct Case {
        const char *program;
        QStringList arguments;
        const char *named;  // what the message must name
    };
    const Case cases[] = {
        {"quillon-dbinit", {QStringLiteral("--no-such-option"), QStringLiteral("--connect"), QStringLiteral("DSN=x")}, "no-such-option"},
        {"quillon-dbinit", {QStringLiteral("DSN=x")}, "DSN=x"},
        {"quillon-dbinit", {QStringLiteral("--demo")}, "--connect"},
        {"quillon-dbinit", {QStringLiteral("--connect")}, "connect"},
        {"zixun", {QStringLiteral("http://127.0.0.1:9/a"), QStringLiteral("http://127.0.0.1:9/b")}, "http://127.0.0.1:9/b"},
        {"zixunright", {QStringLiteral("--no-such-option")}, "no-such-option"},
    };
    for (const Case &c : cases) {
        const QString program = QString::fromLatin1(c.program);
        SCOPED_TRACE((program + QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '))).toStdString());
        // A display the programs could open windows on: they must end before they do.
        const Outcome r = run(program, c.arguments, QStringLiteral("offscreen"));
        EXPECT_FALSE(r.crashed) << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.named))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(program + QStringLiteral(" --help"))) << r.err.toStdString();
    }
}

TEST(CommandLine, TheProgramNamesWhatItDoesNotUseOnOneLineAndStarts)
{
    struct Case {
        QStringList arguments;
        QStringList named;     // in the warning
        QStringList notNamed;  // the toolkit's own options, which it takes
    };
    const Case cases[] = {
        {{QStringLiteral("--no-such-option"), QStringLiteral("receipts.db")},
         {QStringLiteral("'--no-such-option'"), QStringLiteral("'receipts.db'")},
         {}},
        {{QStringLiteral("-style"), QStringLiteral("Fusion"), QStringLiteral("-z")},
         {QStringLiteral("'-z'")},
         {QStringLiteral("style"), QStringLiteral("Fusion")}},
    };
    // One desktop and data folder; the program started on them with each case's arguments.
    const desktop::Workstation at;
    ASSERT_TRUE(at.failure().isEmpty()) << at.failure().toStdString();
    const desktop::PrivateDesktop &desktop = at.desktop;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        desktop::RunningProgram quillon(QStringLiteral("quillon"), c.arguments, at.folder, desktop);
        QString frame;
        desktop::waitUntil([&] {
            frame = desktop.windowsTitled(QStringLiteral("Pellamy2013")).value(0);
            return !frame.isEmpty() || !quillon.isRunning();
        }, 60000);
        ASSERT_FALSE(frame.isEmpty()) << "the program did not start: " << quillon.standardError().toStdString();
        const QStringList warnings =
            quillon.standardError().split(QLatin1Char('\n')).filter(QStringLiteral("not used"));
        ASSERT_EQ(warnings.size(), 1) << quillon.standardError().toStdString();
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("quillon: "))) << warnings[0].toStdString();
        for (const QString &text : c.named)
            EXPECT_TRUE(warnings[0].contains(text)) << text.toStdString() << " not in " << warnings[0].toStdString();
        for (const QString &text : c.notNamed)
            EXPECT_FALSE(warnings[0].contains(text)) << text.toStdString() << " in " << warnings[0].toStdString();
        desktop.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), frame});
        EXPECT_TRUE(quillon.process().waitForFinished(30000));
    }
}
