#include "core/quillon.h"
#include "platform/browser/browser_pane.h"
#include "platform/ui/application.h"
#include "platform/ui/command_line.h"
#include "platform/ui/fonts.h"
#include "platform/ui/termination.h"
#include "program/windows.h"

int main(int argc, char **argv)
{
    platform::ui::CommandLine commandLine(
        QStringLiteral("quillon"),
        QStringLiteral("Writes, stores and prints medical fee receipts.\n"
                       "The folder it is started in is its data folder: Quillon.ini, adlog.INI and the\n"
                       "exported files are read and written there. It connects to the ODBC data source\n"
                       "\"Quillon\"; the data source's password is [Database] Password in\n"
                       "~/.config/quillon/quillon.ini (or the file named by QUILLON_SETTINGS), over the\n"
                       "workstation's /etc/xdg/quillon/quillon.ini."));
    commandLine.leaveToWebEngine();
    commandLine.ignoreOtherArguments();
    if (const auto answered = commandLine.answerInformationRequest(argc, argv))
        return *answered;
    platform::browser::prepareWebEngine();
    platform::ui::Application app(argc, argv);
    commandLine.read(app.arguments());
    QGuiApplication::setDesktopFileName(QStringLiteral("quillon"));
    platform::ui::haltOnTerminationRequest();
    platform::ui::installFontSubstitutions();
    registerProgramWindows();
    quillonOpen();
    return app.exec();
}
