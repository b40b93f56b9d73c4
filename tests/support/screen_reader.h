#pragma once

#include <QAccessible>
#include <QAccessibleInterface>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace testing_support {

// A screen reader on the desktop, as the toolkit learns of it, for the length of a test. The
// toolkit passes events on to an update handler only while a screen reader is there, which it
// learns from its platform's accessibility: the offscreen platform has the toolkit's plain one,
// switched on here as a desktop's bridge switches it on when a reader listens.
struct ListeningDesktop {
    ListeningDesktop() { setActive(true); }
    ~ListeningDesktop() { setActive(false); }
    ListeningDesktop(const ListeningDesktop &) = delete;
    ListeningDesktop &operator=(const ListeningDesktop &) = delete;
    static void setActive(bool active)
    {
        QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
        if (platform && platform->accessibility() && QGuiApplication::platformName() == QLatin1String("offscreen"))
            platform->accessibility()->setActive(active);
    }
};

// What the program tells a screen reader by its notifications (platform/ui/announcement.h) while
// an object of this class lives, in order. Its handler must be installed before the first data
// view is made (installAnnouncementListener, from a file-level initialiser): the views pass on
// what they report to the handler that was there before them.
class HeardAnnouncements {
public:
    HeardAnnouncements() { current() = this; }
    ~HeardAnnouncements() { current() = nullptr; }
    HeardAnnouncements(const HeardAnnouncements &) = delete;
    HeardAnnouncements &operator=(const HeardAnnouncements &) = delete;

    const QStringList &said() const { return m_said; }
    // The notification each was said by, as the toolkit registered it.
    const QList<QAccessible::Id> &sources() const { return m_sources; }

    static bool installAnnouncementListener()
    {
        static QAccessible::UpdateHandler next = nullptr;
        next = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            QAccessibleInterface *iface = event->accessibleInterface();
            if (current() && event->type() == QAccessible::ObjectShow && iface && iface->role() == QAccessible::Notification) {
                current()->m_said.append(iface->text(QAccessible::Name));
                current()->m_sources.append(QAccessible::uniqueId(iface));
            }
            if (next)
                next(event);
        });
        return true;
    }

private:
    static HeardAnnouncements *&current()
    {
        static HeardAnnouncements *heard = nullptr;
        return heard;
    }
    QStringList m_said;
    QList<QAccessible::Id> m_sources;
};

} // namespace testing_support
