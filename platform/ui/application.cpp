#include "platform/ui/application.h"

#include "platform/ui/command_keys.h"
#include "platform/ui/system_error.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace platform::ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    installToolkitTranslations();
    installCommandKeyFilter();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    return notifyGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

QTranslator *installToolkitTranslations()
{
    // Chinese whatever the machine's locale: every other text of the program is Chinese.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace platform::ui
