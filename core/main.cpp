#include "platform/ui/application.h"
#include "platform/ui/fonts.h"
#include "platform/ui/frame.h"

int main(int argc, char **argv)
{
    platform::ui::Application app(argc, argv);
    platform::ui::installFontSubstitutions();
    platform::ui::Frame frame(QStringLiteral("w_main"));
    frame.setWindowTitle(QStringLiteral("Pellamy2013"));
    frame.showMaximized();
    return app.exec();
}
