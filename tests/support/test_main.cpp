#include "platform/browser/browser_pane.h"
#include "platform/ui/command_keys.h"
#include "platform/ui/fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Headless before the application object exists: GUI tests never need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::browser::prepareWebEngine();
    QApplication app(argc, argv);
    // The faces the program shows: texts measured or printed here come out as they do there.
    platform::ui::installFontSubstitutions();
    // The program's application object keeps a command's key from typing: so do the tests.
    platform::ui::installCommandKeyFilter();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
