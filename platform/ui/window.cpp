#include "platform/ui/window.h"

#include "platform/ui/units.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

namespace platform::ui {

Window::Window(const QString &name, QWidget *parent) : QWidget(parent), WindowCore(this, name)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QMdiSubWindow *Window::subWindow() const
{
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

QSize Window::sizeHint() const
{
    return designSize().isValid() ? designClientSize() : QWidget::sizeHint();
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    handleFirstShow();
}

void Window::closeEvent(QCloseEvent *event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    runClosing();
    event->accept();
    // A sheet that closes itself takes its sub-window along; when the close came through the
    // sub-window, it is already closing and this returns at once.
    if (QMdiSubWindow *sub = subWindow())
        sub->close();
}

} // namespace platform::ui
