#pragma once

#include "platform/ui/window_core.h"

#include <QDialog>
#include <QVariant>

namespace platform::ui {

// A modal window that hands a value back to its opener. Open it with openResponse(), which
// returns what closeWithReturn() was given (an invalid QVariant when the window closed another
// way). Every way of closing it (closeWithReturn, accept, reject, Esc, the close box) asks
// closeQuery first.
//
// Its open event takes the place of QDialog::open(): a response window is shown only through
// openResponse().
class ResponseWindow : public QDialog, public WindowCore {
    Q_OBJECT

public:
    explicit ResponseWindow(const QString &name, QWidget *parent = nullptr);

    // Closes with a value for the opener. False, and the value is dropped, when closeQuery keeps
    // the window open.
    bool closeWithReturn(const QVariant &value);
    QVariant returnValue() const { return m_returnValue; }

    void done(int result) override;

protected:
    // A dialog of fixed size, as the query and login dialogs are: its title, a title bar with the
    // system menu and the close box only, the design size in layout units, centred when it first
    // shows, and the program's icon.
    void setFixedDialog(const QString &title, int width, int height);

    void open() override {}
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QVariant m_returnValue;
    bool m_closeAgreed = false;
    bool m_closed = false;
};

} // namespace platform::ui
