#include "receipts/vu_sj.h"

#include "platform/ui/controls.h"
#include "platform/ui/units.h"

using platform::ui::dataView;

vu_sj::vu_sj(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("vu_sj"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    resize(platform::ui::unitsToPixels(QSize(3214, 2316)));
    // The contents reach as far as the form does; the bars scroll to its edges.
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("contents"));
    dw_1 = dataView(contents, QStringLiteral("dw_1"), QStringLiteral("d_sfsj"), 64, 20, 3767, 2208);
    dw_2 = dataView(contents, QStringLiteral("dw_2"), QStringLiteral("d_retrievesfsjsfxm"), 302, 876, 3269, 548);
    contents->resize(platform::ui::unitsToPixels(QSize(64 + 3767, 20 + 2208)));
    setWidget(contents);
    QWidget::setTabOrder(dw_1, dw_2);
}
