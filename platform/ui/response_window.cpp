#include "platform/ui/response_window.h"

#include "platform/os/pictures.h"

#include <QCloseEvent>
#include <QIcon>

namespace platform::ui {

ResponseWindow::ResponseWindow(const QString &name, QWidget *parent) : QDialog(parent), WindowCore(this, name)
{
    // The opener reads the value after the window has closed, so it must outlive its closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setTitledDesign(true);
}

void ResponseWindow::setFixedDialog(const QString &title, int width, int height)
{
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setDesignSize(width, height);
    setFixedSize(size());
    setOpenCentered(true);
    const QString icon = platform::os::findPicture(QStringLiteral("Quillon.ico"));
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
}

bool ResponseWindow::closeWithReturn(const QVariant &value)
{
    const QVariant previous = m_returnValue;
    m_returnValue = value;
    m_closed = false;
    done(QDialog::Accepted);
    if (!m_closed)
        m_returnValue = previous;
    return m_closed;
}

void ResponseWindow::done(int result)
{
    // Reached from closeEvent (already agreed) or directly from accept, reject and
    // closeWithReturn, which Qt lets close a dialog without a close event.
    if (!m_closeAgreed) {
        if (!queryClose())
            return;
        runClosing();
    }
    m_closed = true;
    QDialog::done(result);
}

void ResponseWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    handleFirstShow();
}

void ResponseWindow::closeEvent(QCloseEvent *event)
{
    if (!queryClose()) {
        event->ignore();
        return;
    }
    runClosing();
    m_closeAgreed = true;
    // Rejects a visible dialog, which comes back through done().
    QDialog::closeEvent(event);
    m_closeAgreed = false;
    m_closed = true;
}

} // namespace platform::ui
