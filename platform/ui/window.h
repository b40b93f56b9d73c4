#pragma once

#include "platform/ui/window_core.h"

#include <QWidget>

class QMdiSubWindow;

namespace platform::ui {

// A window of the program: a top-level pop-up (openPopup) or a sheet of the frame
// (Frame::openSheet). Controls are plain members created in the constructor; the window is
// destroyed when it closes.
class Window : public QWidget, public WindowCore {
    Q_OBJECT

public:
    explicit Window(const QString &name, QWidget *parent = nullptr);

    // The sub-window that holds it while it is a sheet, else nullptr.
    QMdiSubWindow *subWindow() const;

    // The design size in pixels once one is set, so that a sheet's frame fits around it.
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};

} // namespace platform::ui
