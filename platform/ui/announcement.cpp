#include "platform/ui/announcement.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

namespace {

// The notification: a leaf under the widget's own interface, named by the message it says last.
class NotificationAccessible : public QAccessibleInterface {
public:
    explicit NotificationAccessible(QWidget *widget) : m_widget(widget) {}

    void setMessage(const QString &message) { m_message = message; }

    bool isValid() const override { return !m_widget.isNull(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_widget.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? m_message : QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.readOnly = true;
        return s;
    }

private:
    QPointer<QWidget> m_widget;
    QString m_message;
};

// Holds a widget's notification while the widget lives: a child of the widget, it lets go of the
// notification as the widget goes.
class Announcer : public QObject {
public:
    explicit Announcer(QWidget *widget) : QObject(widget)
    {
        setObjectName(QString::fromLatin1(kName));
        m_id = QAccessible::registerAccessibleInterface(new NotificationAccessible(widget));
    }
    ~Announcer() override { QAccessible::deleteAccessibleInterface(m_id); }

    // Says the message now, or, while the focus is not in the widget's window (a dialog closing
    // over it), once it is back there and told: a screen reader speaks the focus arriving in a
    // window as soon as it arrives, cutting short what it was saying. A later message replaces
    // one waiting.
    void say(const QString &message)
    {
        QObject::disconnect(m_waiting);
        auto *widget = static_cast<QWidget *>(parent());
        auto focusedHere = [widget](QWidget *focused) {
            return focused && focused->window() == widget->window() && widget->window()->isActiveWindow();
        };
        if (focusedHere(QApplication::focusWidget())) {
            show(message);
            return;
        }
        m_waiting = connect(qApp, &QApplication::focusChanged, this, [this, focusedHere, message](QWidget *, QWidget *now) {
            if (!focusedHere(now))
                return;
            QObject::disconnect(m_waiting);
            // After the focus itself has been told.
            QMetaObject::invokeMethod(this, [this, message] { show(message); }, Qt::QueuedConnection);
        });
    }

    static constexpr char kName[] = "platform_ui_announcer";

private:
    void show(const QString &message)
    {
        auto *notice = static_cast<NotificationAccessible *>(QAccessible::accessibleInterface(m_id));
        if (!notice || !QAccessible::isActive())
            return;
        notice->setMessage(message);
        QAccessibleEvent shown(notice, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }

    QAccessible::Id m_id = 0;
    QMetaObject::Connection m_waiting;
};

} // namespace

void announce(QWidget *widget, const QString &message)
{
    if (!widget || message.isEmpty() || !QAccessible::isActive())
        return;
    // Only an announcer goes by that name.
    auto *announcer = static_cast<Announcer *>(
        widget->findChild<QObject *>(QString::fromLatin1(Announcer::kName), Qt::FindDirectChildrenOnly));
    if (!announcer)
        announcer = new Announcer(widget);
    announcer->say(message);
}

} // namespace platform::ui
