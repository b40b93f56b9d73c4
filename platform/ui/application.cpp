#include "platform/ui/application.h"

#include "platform/ui/system_error.h"

namespace platform::ui {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    return notifyGuarded(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

} // namespace platform::ui
