#include "core/w_login.h"

#include "core/login.h"
#include "core/notice.h"
#include "platform/text/gbk.h"
#include "platform/ui/controls.h"
#include "platform/ui/units.h"
#include "utility/globals.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace platform::ui;

w_login::w_login() : ResponseWindow(QStringLiteral("w_login"))
{
    setFixedDialog(QStringLiteral("系统登录"), 3182, 1856);

    p_1 = picture(this, QStringLiteral("p_1"), QStringLiteral("login.jpg"), 91, 44, 690, 1460);
    st_10 = staticText(this, QStringLiteral("st_10"), QStringLiteral("Pellamy2013"), 887, 68, 1047, 76, {.points = 11, .bold = true});
    groupBox(this, QStringLiteral("gb_1"), 878, 180, 2162, 788);
    st_7 = staticText(this, QStringLiteral("st_7"), noticeLine1(), 1061, 344, 1879, 48);
    st_3 = staticText(this, QStringLiteral("st_3"), noticeLine2(), 955, 456, 1879, 48);
    groupBox(this, QStringLiteral("gb_2"), 882, 1020, 2162, 460);
    st_1 = staticText(this, QStringLiteral("st_1"), QStringLiteral("工号："), 1056, 1200, 233, 48);
    sle_2 = singleLineEdit(this, QStringLiteral("sle_2"), 1312, 1184, 567, 84);
    st_2 = staticText(this, QStringLiteral("st_2"), QStringLiteral("密码："), 1943, 1200, 233, 48);
    sle_3 = singleLineEdit(this, QStringLiteral("sle_3"), 2181, 1184, 567, 84);
    sle_3->setEchoMode(QLineEdit::Password);
    // The first user the database is delivered with.
    st_5 = staticText(this, QStringLiteral("st_5"), QStringLiteral("注：系统初始工号为999，密码为空。"), 1312, 1332, 974, 48,
                      {.color = QColor(128, 0, 0)});
    cb_2 = commandButton(this, QStringLiteral("cb_2"), QStringLiteral("取消"), 1472, 1556, 402, 84);
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 1929, 1556, 402, 84);
    // The labels name their fields, for a screen reader as for the eye.
    labelControl(st_1, sle_2);
    labelControl(st_2, sle_3);
    setTabOrder(sle_2, sle_3);
    setTabOrder(sle_3, cb_1);
    setTabOrder(cb_1, cb_2);
    for (QLineEdit *e : {sle_2, sle_3})
        e->installEventFilter(this);
    // The password takes at most 8 bytes; a character that would pass the limit is not taken.
    connect(sle_3, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (platform::text::gbkLength(text) > 8)
            sle_3->setText(platform::text::leftBytes(text, 8));
    });
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { ok(); }));
    connect(cb_2, &QPushButton::clicked, this, guard(QStringLiteral("cb_2"), QStringLiteral("clicked"), [this] { reject(); }));
}

void w_login::open()
{
    s_auserid = QString();
    s_ausername = QString();
    b_ifdl = false;
    sle_2->setFocus();
}

void w_login::ok()
{
    const core::LoginOutcome outcome = core::login(sle_2->text(), sle_3->text());
    if (outcome.loggedIn) {
        closeWithReturn(QVariant(true));
        return;
    }
    if (outcome.focus == core::LoginFocus::StaffId)
        sle_2->setFocus();
    else if (outcome.focus == core::LoginFocus::Password)
        sle_3->setFocus();
}

bool w_login::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (edit == sle_2)
                sle_3->setFocus();
            else
                cb_1->click();
            return true;
        }
        if (key == Qt::Key_Up && edit == sle_3) {
            sle_2->setFocus();
            return true;
        }
    } else if (edit && event->type() == QEvent::FocusIn && !edit->text().isEmpty()) {
        // Typing replaces a wrong entry; selecting after the focus event keeps a mouse click from undoing it.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        edit->selectAll();
    }
    return ResponseWindow::eventFilter(watched, event);
}

void w_login::keyPressEvent(QKeyEvent *event)
{
    // Esc does nothing here; only "取消" and the close box leave the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ResponseWindow::keyPressEvent(event);
}
