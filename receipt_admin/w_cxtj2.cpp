#include "receipt_admin/w_cxtj2.h"

#include "platform/ui/controls.h"
#include "platform/ui/units.h"
#include "receipts/today.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace platform::ui;

w_cxtj2::w_cxtj2() : ResponseWindow(QStringLiteral("w_cxtj2"))
{
    setFixedDialog(QStringLiteral("查询条件"), 3013, 1932);

    // Created bottom of the stacking order first.
    gb_1 = groupBox(this, QStringLiteral("gb_1"), 882, 80, 1984, 1416);
    p_1 = picture(this, QStringLiteral("p_1"), QStringLiteral("查询.jpg"), 82, 72, 695, 1460);
    p_1->setScaledContents(true);  // the picture is smaller than its box: stretched to fill it
    place(p_1, 82, 72, 695, 1460);
    st_1 = staticText(this, QStringLiteral("st_1"), QStringLiteral("日      期："), 1280, 564, 343, 48);
    em_1 = singleLineEdit(this, QStringLiteral("em_1"), 1655, 544, 544, 84);
    em_1->setInputMask(QStringLiteral("0000-00-00"));
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("确定"), 1481, 1588, 402, 84);
    cb_2 = commandButton(this, QStringLiteral("cb_2"), QStringLiteral("取消"), 1938, 1588, 402, 84);
    st_2 = staticText(this, QStringLiteral("st_2"), QStringLiteral("收据序列号："), 1280, 792, 343, 48);
    sle_1 = singleLineEdit(this, QStringLiteral("sle_1"), 1655, 768, 544, 84);
    for (QWidget *w : std::initializer_list<QWidget *>{sle_1, st_2, cb_2, cb_1, em_1, st_1, p_1, gb_1})
        w->setFont(QFont(QStringLiteral("宋体"), 9));
    // Each field is named by the label before it, for a screen reader as for the eye.
    labelControl(st_1, em_1);
    labelControl(st_2, sle_1);
    cb_1->setDefault(true);
    cb_1->setAutoDefault(true);
    setTabOrder(em_1, sle_1);
    setTabOrder(sle_1, cb_1);
    setTabOrder(cb_1, cb_2);
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { ok(); }));
    connect(cb_2, &QPushButton::clicked, this, guard(QStringLiteral("cb_2"), QStringLiteral("clicked"), [this] { reject(); }));
}

void w_cxtj2::open()
{
    em_1->setText(receipts::today().toString(QStringLiteral("yyyy-MM-dd")));
    em_1->setFocus();
}

receipt_admin::st_cxtj w_cxtj2::criteria(const QString &dateText, const QString &serialText)
{
    QDate d = QDate::fromString(dateText.trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate(1900, 1, 1);
    return {d, serialText.trimmed()};
}

void w_cxtj2::ok() { closeWithReturn(QVariant::fromValue(criteria(em_1->text(), sle_1->text()))); }
