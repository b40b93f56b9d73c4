#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::ui {

// A program's command line, read with QCommandLineParser: --help (-h) and --version (-v) for
// every program, and the options each program adds to parser() and the arguments it adds here.
//
// Help and version are answered before the program creates its application object, so that they
// need no display and never open a window:
//     CommandLine commandLine(QStringLiteral("quillon"), QStringLiteral("..."));
//     if (const auto answered = commandLine.answerInformationRequest(argc, argv))
//         return *answered;
//     Application app(argc, argv);           // takes the toolkit's own options out
//     if (!commandLine.read(app.arguments()))
//         return CommandLine::UsageError;
class CommandLine {
public:
    static constexpr int UsageError = 2;

    // Names the program (as QCoreApplication's application name) and gives it the build's version.
    CommandLine(const QString &program, const QString &description);

    QCommandLineParser &parser() { return m_parser; }
    const QCommandLineParser &parser() const { return m_parser; }

    // An argument the program takes (at most one value each); more arguments than these are a
    // mistake.
    void addPositionalArgument(const QString &name, const QString &description, const QString &syntax = QString());

    // The program runs a web engine: what follows --webEngineArgs belongs to the engine and is
    // left to it.
    void leaveToWebEngine() { m_webEngine = true; }

    // The program reads nothing from its command line besides help and version: whatever else is
    // given is not used, and read() says so on one line of standard error and goes on.
    void ignoreOtherArguments() { m_ignoreOthers = true; }

    // When the arguments ask for help or the version, prints it to standard output and returns the
    // exit code (0); otherwise returns nothing and has changed nothing. Call it before the
    // application object exists.
    std::optional<int> answerInformationRequest(int argc, char **argv);

    // Reads the arguments (the application object's, first one the program). A mistake (an unknown
    // option, a missing value, an argument where the program takes none) is printed to standard
    // error with a pointer to --help, and the result is false; for a program that ignores other
    // arguments it is a one-line warning, and the result is true.
    bool read(const QStringList &arguments);

    // For mistakes the program finds itself: prints "<program>: <message>" and the pointer to --help.
    void reportUsageError(const QString &message) const;

private:
    QStringList ownArguments(const QStringList &arguments) const;

    QCommandLineParser m_parser;
    QString m_program;
    qsizetype m_positionalCount = 0;
    bool m_webEngine = false;
    bool m_ignoreOthers = false;
};

} // namespace platform::ui
