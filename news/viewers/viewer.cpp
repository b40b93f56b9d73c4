/*
 * Runs one viewer process. A test hook only records the arguments and exits. Otherwise the command
 * line is declared, --help and --version are answered before any application exists, the web
 * engine is prepared, and the pop-up opens on the first positional argument before the event loop
 * runs.
 */
#include "news/viewers/viewer.h"

#include "news/popups.h"
#include "platform/browser/browser_pane.h"
#include "platform/ui/command_line.h"
#include "platform/ui/fonts.h"
#include "platform/ui/termination.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

#include <unistd.h>

namespace news::viewers {

namespace {

int recordArguments(const QString &folder, int argc, char **argv, const char *program)
{
    // argv[0] is skipped, so the array holds only what the launcher passed. The file name carries
    // the process id, so several viewers writing to one folder do not overwrite each other.
    QJsonArray args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    // Written whole or not at all, so that a reader never sees half a record.
    QSaveFile file(QDir(folder).filePath(QStringLiteral("%1-%2.json").arg(QLatin1String(program)).arg(::getpid())));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QJsonDocument(args).toJson(QJsonDocument::Compact));
    return file.commit() ? 0 : 1;
}

} // namespace

int runViewer(int argc, char **argv, const ViewerLook &look)
{
    const QString record = qEnvironmentVariable("QUILLON_VIEWER_RECORD");
    if (!record.isEmpty())
        return recordArguments(record, argc, argv, look.program);

    platform::ui::CommandLine commandLine(QString::fromLatin1(look.program), QString::fromUtf8(look.description));
    commandLine.addPositionalArgument(QStringLiteral("address"), QStringLiteral("The web address to show."),
                                      QStringLiteral("[address]"));
    commandLine.leaveToWebEngine();
    if (const auto answered = commandLine.answerInformationRequest(argc, argv))
        return *answered;
    // This must run before the QApplication on the next line, because the engine reads its
    // environment when it starts.
    platform::browser::prepareWebEngine();
    QApplication app(argc, argv);
    if (!commandLine.read(app.arguments()))
        return platform::ui::CommandLine::UsageError;
    // Its windows belong to the program's desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    platform::ui::haltOnTerminationRequest();
    platform::ui::installFontSubstitutions();
    const QString address = commandLine.parser().positionalArguments().value(0);
    // An address the pane refuses leaves it blank, as an empty one does.
    if (!news::openNewsPopup(QString::fromLatin1(look.popup), address))
        return 1;
    return app.exec();
}

} // namespace news::viewers
