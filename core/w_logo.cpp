#include "core/w_logo.h"

#include "core/notice.h"
#include "platform/ui/controls.h"
#include "utility/globals.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

using namespace platform::ui;

w_logo::w_logo() : Window(QStringLiteral("w_logo"))
{
    setWindowTitle(QStringLiteral("关于Pellamy2013"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setTitledDesign(true);
    setDesignSize(3122, 1892);
    setFixedSize(sizeHint());
    setOpenCentered(true);
    p_1 = picture(this, QStringLiteral("p_1"), QStringLiteral("logo.jpg"), 73, 84, 690, 1460);
    st_1 = staticText(this, QStringLiteral("st_1"), QStringLiteral("Pellamy2013"), 850, 84, 1047, 76, {.points = 11, .bold = true});
    groupBox(this, QStringLiteral("gb_1"), 841, 180, 2181, 856);
    st_7 = staticText(this, QStringLiteral("st_7"), noticeLine1(), 1024, 336, 1879, 48);
    st_3 = staticText(this, QStringLiteral("st_3"), noticeLine2(), 919, 468, 1879, 48);
    groupBox(this, QStringLiteral("gb_3"), 841, 1068, 2181, 488);
    st_10 = staticText(this, QStringLiteral("st_10"), QStringLiteral("本产品使用权属于："), 1024, 1184, 800, 48);
    st_11 = staticText(this, QStringLiteral("st_11"), QString(), 1029, 1288, 1623, 72, {.points = 11, .bold = true});
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 1623, 1628, 402, 84);
    for (QWidget *w : findChildren<QWidget *>())
        if (w != cb_1)
            w->setFocusPolicy(Qt::NoFocus);
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { close(); }));
}

void w_logo::open() { st_11->setText(s_adwmc); }

void w_logo::keyPressEvent(QKeyEvent *event)
{
    // "关闭" is the window's cancel button.
    if (event->key() == Qt::Key_Escape) {
        cb_1->click();
        return;
    }
    Window::keyPressEvent(event);
}
