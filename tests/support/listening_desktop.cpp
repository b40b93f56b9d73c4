#include "tests/support/listening_desktop.h"

#include <QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

void ListeningDesktop::setActive(bool active)
{
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    if (platform && platform->accessibility() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        platform->accessibility()->setActive(active);
}
