#include "core/quillon.h"
#include "platform/browser/browser_pane.h"
#include "platform/ui/application.h"
#include "platform/ui/fonts.h"
#include "program/windows.h"

int main(int argc, char **argv)
{
    platform::browser::prepareWebEngine();
    platform::ui::Application app(argc, argv);
    platform::ui::installFontSubstitutions();
    registerProgramWindows();
    quillonOpen();
    return app.exec();
}
