#include "platform/ui/command_line.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION must give the build's version"
#endif

namespace platform::ui {

namespace {

const QString webEngineArguments = QStringLiteral("--webEngineArgs");

bool asksForInformation(const char *argument)
{
    for (const char *word : {"-h", "-?", "--help", "--help-all", "-v", "--version"}) {
        if (std::strcmp(argument, word) == 0)
            return true;
    }
    return false;
}

} // namespace

CommandLine::CommandLine(const QString &program, const QString &description) : m_program(program)
{
    QCoreApplication::setApplicationName(program);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));
    m_parser.setApplicationDescription(description);
    m_parser.addHelpOption();
    m_parser.addVersionOption();
}

void CommandLine::addPositionalArgument(const QString &name, const QString &description, const QString &syntax)
{
    m_parser.addPositionalArgument(name, description, syntax);
    ++m_positionalCount;
}

std::optional<int> CommandLine::answerInformationRequest(int argc, char **argv)
{
    // A quick look first: the application object below may only exist when it is needed, since
    // the program creates its own kind of application object afterwards.
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i) {
        if (std::strcmp(argv[i], "--") == 0 || (m_webEngine && webEngineArguments == QLatin1String(argv[i])))
            break;
        asked = asksForInformation(argv[i]);
    }
    if (!asked)
        return std::nullopt;

    QCoreApplication app(argc, argv);
    // Other mistakes on the same line do not matter here: help and version are answered anyway.
    m_parser.parse(ownArguments(app.arguments()));
    if (m_parser.isSet(QStringLiteral("help-all"))) {
        // With the toolkit's own options, which only the parser itself lists; it ends the program.
        m_parser.process(ownArguments(app.arguments()));
    }
    if (m_parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(m_parser.helpText()), stdout);
    } else if (m_parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(m_program), QUILLON_VERSION);
    } else {
        // A help word given as an option's value ("--connect -v"): the program reads it itself.
        return std::nullopt;
    }
    std::fflush(stdout);
    return 0;
}

bool CommandLine::read(const QStringList &arguments)
{
    if (m_ignoreOthers) {
        // Help and version were answered before: every argument left is one the program does not use.
        const QStringList unused = ownArguments(arguments).mid(1);
        if (!unused.isEmpty()) {
            QStringList quoted;
            for (QString argument : unused) {
                // One line whatever was typed: a line break inside an argument is shown as "?".
                for (QChar &c : argument) {
                    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                        c = QLatin1Char('?');
                }
                quoted.append(QLatin1Char('\'') + argument + QLatin1Char('\''));
            }
            std::fprintf(stderr, "%s: arguments not used: %s\n", qPrintable(m_program),
                         qPrintable(quoted.join(QLatin1Char(' '))));
        }
        return true;
    }
    if (!m_parser.parse(ownArguments(arguments))) {
        reportUsageError(m_parser.errorText());
        return false;
    }
    const QStringList positional = m_parser.positionalArguments();
    if (positional.size() > m_positionalCount) {
        reportUsageError(QStringLiteral("unexpected argument '%1'").arg(positional.at(m_positionalCount)));
        return false;
    }
    return true;
}

void CommandLine::reportUsageError(const QString &message) const
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", qPrintable(m_program),
                 qPrintable(message), qPrintable(m_program));
}

QStringList CommandLine::ownArguments(const QStringList &arguments) const
{
    if (!m_webEngine)
        return arguments;
    const qsizetype engine = arguments.indexOf(webEngineArguments);
    return engine < 0 ? arguments : arguments.first(engine);
}

} // namespace platform::ui
