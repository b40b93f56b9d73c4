#include "platform/ui/frame.h"

#include "platform/ui/popups.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace platform::ui {

Frame::Frame(const QString &name, QWidget *parent)
    : QMainWindow(parent), WindowCore(this, name), m_client(new QWidget(this)), m_mdi(new QMdiArea(m_client))
{
    m_client->setObjectName(QStringLiteral("client"));
    m_mdi->setObjectName(QStringLiteral("mdi_1"));
    setCentralWidget(m_client);
    m_client->installEventFilter(this);
}

Window *Frame::addSheet(Window *sheet)
{
    QMdiSubWindow *sub = m_mdi->addSubWindow(sheet);
    if (sheet->opensMaximized())
        sub->showMaximized();
    else
        sub->show();
    m_mdi->setActiveSubWindow(sub);
    return sheet;
}

Window *Frame::findSheet(const std::type_info &type) const
{
    for (Window *sheet : sheets()) {
        if (typeid(*sheet) == type)
            return sheet;
    }
    return nullptr;
}

QList<Window *> Frame::sheets() const
{
    QList<Window *> result;
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs) {
        if (auto *sheet = qobject_cast<Window *>(sub->widget()))
            result.append(sheet);
    }
    return result;
}

Window *Frame::activeSheet() const
{
    QMdiSubWindow *sub = m_mdi->currentSubWindow();
    return sub ? qobject_cast<Window *>(sub->widget()) : nullptr;
}

void Frame::activateSheet(Window *sheet)
{
    QMdiSubWindow *sub = sheet ? sheet->subWindow() : nullptr;
    if (!sub || sub->mdiArea() != m_mdi)
        return;
    if (sub->isMinimized())
        sub->showNormal();
    m_mdi->setActiveSubWindow(sub);
}

bool Frame::closeAllSheets()
{
    const QList<Window *> open = sheets();
    for (Window *sheet : open) {
        QPointer<QMdiSubWindow> sub = sheet->subWindow();
        if (sub && !sub->close())
            return false;
    }
    return true;
}

void Frame::tileSheets()
{
    m_mdi->tileSubWindows();
}

void Frame::cascadeSheets()
{
    m_mdi->cascadeSubWindows();
}

void Frame::arrangeIcons()
{
    const QRect area = m_mdi->viewport()->rect();
    int x = area.left();
    int bottom = area.bottom() + 1;
    int rowHeight = 0;
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs) {
        if (!sub->isMinimized())
            continue;
        const QSize size = sub->size();
        if (x > area.left() && x + size.width() > area.right() + 1) {
            x = area.left();
            bottom -= rowHeight;
            rowHeight = 0;
        }
        sub->move(x, bottom - size.height());
        x += size.width();
        rowHeight = qMax(rowHeight, size.height());
    }
}

void Frame::clearWindowListEntries()
{
    for (const QPointer<QAction> &entry : std::as_const(m_windowMenuEntries))
        delete entry.data();
    m_windowMenuEntries.clear();
}

void Frame::setWindowListMenu(QMenu *menu)
{
    if (m_windowMenu)
        disconnect(m_windowMenu, &QMenu::aboutToShow, this, &Frame::updateWindowListMenu);
    clearWindowListEntries();
    m_windowMenu = menu;
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, &Frame::updateWindowListMenu);
}

void Frame::updateWindowListMenu()
{
    clearWindowListEntries();
    if (!m_windowMenu)
        return;
    const QList<Window *> open = sheets();
    if (open.isEmpty())
        return;
    if (!m_windowMenu->actions().isEmpty())
        m_windowMenuEntries.append(m_windowMenu->addSeparator());
    Window *active = activeSheet();
    for (qsizetype i = 0; i < open.size(); ++i) {
        Window *sheet = open.at(i);
        // The first nine get a mnemonic digit, as window lists always have.
        const QString text = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(sheet->windowTitle())
                                   : sheet->windowTitle();
        QAction *entry = m_windowMenu->addAction(text);
        entry->setCheckable(true);
        entry->setChecked(sheet == active);
        QPointer<Window> target(sheet);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target)
                activateSheet(target);
        });
        m_windowMenuEntries.append(entry);
    }
}

void Frame::layoutClient()
{
    m_mdi->setGeometry(m_client->rect());
}

bool Frame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        layoutClient();
    return QMainWindow::eventFilter(watched, event);
}

void Frame::showEvent(QShowEvent *event)
{
    if (!m_shownBefore) {
        m_shownBefore = true;
        m_centreWhenRestored = isWindow() && isMaximized() && opensCentered();
    }
    QMainWindow::showEvent(event);
    handleFirstShow();
}

void Frame::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_centreWhenRestored)
        return;
    m_restoring = windowState() == Qt::WindowNoState;
    // The state may change before or after the desktop gives the window its restored geometry.
    if (m_restoring)
        QMetaObject::invokeMethod(this, &Frame::centreOnceRestored, Qt::QueuedConnection);
}

void Frame::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (m_restoring)
        centreOnceRestored();
}

void Frame::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_restoring)
        centreOnceRestored();
}

void Frame::centreOnceRestored()
{
    // Until the window has its designed size back, the geometry is still the maximised one.
    if (!m_restoring || windowState() != Qt::WindowNoState || size() != designClientSize())
        return;
    m_restoring = false;
    m_centreWhenRestored = false;
    centerOnScreen(this);
}

void Frame::closeEvent(QCloseEvent *event)
{
    // The frame asks first, so that a refusal costs no sheet; during a halt nobody is asked and
    // closeAllSheets cannot fail.
    if (!queryClose() || !closeAllSheets()) {
        event->ignore();
        return;
    }
    runClosing();
    event->accept();
}

} // namespace platform::ui
