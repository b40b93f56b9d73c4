#pragma once

#include "platform/ui/window.h"
#include "platform/ui/window_core.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <typeinfo>
#include <utility>

class QAction;
class QMdiArea;
class QMenu;

namespace platform::ui {

// The program's frame: a main window whose client area holds the MDI area "mdi_1", in which
// sheets (Windows) open. Sheets are single instances per class, listed in opening order for the
// window-list menu; closing the frame closes them first, and any sheet may refuse.
class Frame : public QMainWindow, public WindowCore {
    Q_OBJECT

public:
    explicit Frame(const QString &name, QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdi; }
    // The central widget; mdi_1 fills it unless layoutClient is overridden, so a frame can place
    // controls of its own around mdi_1.
    QWidget *client() const { return m_client; }

    // Opens a sheet of class T, at most one at a time: when one is open already it comes to the
    // front and is returned, and the arguments are not used.
    template <class T, class... Args>
    T *openSheet(Args &&...args);
    // Opens the given window as a sheet, whatever else is open.
    Window *addSheet(Window *sheet);
    // The open sheet of exactly this class (not a subclass), or nullptr.
    Window *findSheet(const std::type_info &type) const;

    // The open sheets in the order they were opened.
    QList<Window *> sheets() const;
    // The sheet with the focus (or that will have it when the frame is active); nullptr when no
    // sheet is open.
    Window *activeSheet() const;
    void activateSheet(Window *sheet);

    // Closes the sheets in opening order; each may refuse in closeQuery. The first refusal stops
    // there (the user has cancelled the close) and the result is false.
    bool closeAllSheets();

    void tileSheets();
    void cascadeSheets();
    // Lines the minimised sheets up along the bottom of the area, left to right, then upwards.
    void arrangeIcons();

    // Keeps an entry per open sheet, showing its title, at the end of the menu; choosing one
    // activates the sheet. The entries are brought up to date each time the menu opens.
    void setWindowListMenu(QMenu *menu);
    void updateWindowListMenu();

protected:
    // Lays out the client area; by default mdi_1 fills it.
    virtual void layoutClient();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearWindowListEntries();
    void centreOnceRestored();

    // A frame that opens maximised and centred is centred before the desktop has drawn its title
    // bar and borders around it, so its restored place is off by their size. The first time it is
    // restored the desktop has drawn them, and it is centred again (once: later the user's place
    // stands).
    bool m_shownBefore = false;
    bool m_centreWhenRestored = false;
    bool m_restoring = false;

    QWidget *m_client;
    QMdiArea *m_mdi;
    QPointer<QMenu> m_windowMenu;
    // Guarded: the menu may be destroyed before the frame.
    QList<QPointer<QAction>> m_windowMenuEntries;
};

template <class T, class... Args>
T *Frame::openSheet(Args &&...args)
{
    if (Window *open = findSheet(typeid(T))) {
        activateSheet(open);
        return static_cast<T *>(open);
    }
    return static_cast<T *>(addSheet(new T(std::forward<Args>(args)...)));
}

} // namespace platform::ui
