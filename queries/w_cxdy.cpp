#include "queries/w_cxdy.h"

#include "news/u_ggmanger.h"
#include "platform/browser/browser_pane.h"

#include "platform/dataview/store.h"
#include "platform/ui/announcement.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"
#include "queries/w_cxtj.h"
#include "utility/dwlist.h"
#include "utility/export.h"
#include "utility/globals.h"

#include <QFont>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include <algorithm>

using namespace platform::ui;
using platform::dataview::DataStore;
using platform::dataview::DataView;

namespace {

constexpr int kReportX = 9;
constexpr int kReportY = 4;
constexpr int kRightPaneWidth = 914;
constexpr int kBottomPaneHeight = 140;
constexpr int kButtonWidth = 402;
constexpr int kButtonHeight = 84;
constexpr int kButtonGap = 20;

// An advertisement pane: a browser area that stays blank until a manager shows a page in it.
platform::browser::BrowserPane *advertPane(QWidget *parent, const QString &name, int x, int y, int w, int h)
{
    auto *p = new platform::browser::BrowserPane(name, parent);
    p->setObjectName(name);
    place(p, x, y, w, h);
    return p;
}

} // namespace

namespace queries {

QueryLayout layoutQuerySheet(QSize window)
{
    const int W = window.width();
    const int H = window.height();
    QueryLayout l;
    l.ole_rightson = QRect(std::max(W - kRightPaneWidth - 40, 0), kReportY, kRightPaneWidth, std::max(H - 130, 0));
    l.dw_1 = QRect(kReportX, kReportY, std::max(W - 60 - kRightPaneWidth, 0), std::max(H - 270, 0));
    const int buttonY = l.dw_1.y() + l.dw_1.height() + 30;
    // Right to left from 关闭; a window too narrow for the row moves the whole row right rather
    // than pushing 查询 past the left edge or the buttons over one another.
    int x = W - kButtonWidth - kRightPaneWidth - 60;
    const int first = x - 3 * (kButtonWidth + kButtonGap);
    if (first < 0)
        x -= first;
    QRect *row[] = {&l.cb_1, &l.cb_2, &l.cb_3, &l.cb_4};
    for (QRect *b : row) {
        *b = QRect(x, buttonY, kButtonWidth, kButtonHeight);
        x -= kButtonWidth + kButtonGap;
    }
    l.ole_bottomson = QRect(l.dw_1.x(), l.dw_1.y() + l.dw_1.height(),
                            std::max(W - 4 * kButtonWidth - 150 - kRightPaneWidth, 0), kBottomPaneHeight);
    return l;
}

} // namespace queries

w_cxdy::w_cxdy() : WorkSheet(QStringLiteral("w_cxdy"), QStringLiteral("查询打印"), 4091, 2472)
{
    ole_bottomson = advertPane(this, QStringLiteral("ole_bottomson"), 9, 2196, 2139, kBottomPaneHeight);
    dw_1 = new DataView(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    // The report shown, whichever it is: a screen reader names it as the sheet is named.
    dw_1->setAccessibleName(windowTitle());
    dw_1->setDataObject(QStringLiteral("d_reportbmp"));
    dw_1->setFrameShape(QFrame::Panel);
    dw_1->setFrameShadow(QFrame::Sunken);
    place(dw_1, kReportX, kReportY, 1632, 792);
    ole_config = blankPane(this, QStringLiteral("ole_config"), 55, 68, 297, 120);
    ole_rightson = advertPane(this, QStringLiteral("ole_rightson"), 3872, 0, kRightPaneWidth, 2376);
    ole_rightson->raise();
    cb_4 = commandButton(this, QStringLiteral("cb_4"), QStringLiteral("查询"), 370, 1068, kButtonWidth, kButtonHeight);
    cb_3 = commandButton(this, QStringLiteral("cb_3"), QStringLiteral("导出"), 791, 1072, kButtonWidth, kButtonHeight);
    cb_2 = commandButton(this, QStringLiteral("cb_2"), QStringLiteral("打印"), 1225, 1068, kButtonWidth, kButtonHeight);
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 1664, 1064, kButtonWidth, kButtonHeight);
    cb_2->setEnabled(false);
    for (QPushButton *b : {cb_4, cb_3, cb_2, cb_1}) {
        b->setFont(QFont(QStringLiteral("宋体"), 9));
        b->raise();
    }
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, cb_1, &QPushButton::click);

    connect(cb_4, &QPushButton::clicked, this, guard(QStringLiteral("cb_4"), QStringLiteral("clicked"), [this] { clickQuery(); }));
    connect(cb_3, &QPushButton::clicked, this, guard(QStringLiteral("cb_3"), QStringLiteral("clicked"), [this] { clickExport(); }));
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { close(); }));
}

w_cxdy::~w_cxdy() = default;

void w_cxdy::open()
{
    dw_1->setTransaction(&sqlca);
    post<&w_cxdy::ue_opened>();
}

void w_cxdy::ue_opened()
{
    ids_ggdata = std::make_unique<DataStore>(QStringLiteral("d_ggdata"));
    iu_setggbottomson = std::make_unique<news::u_ggmanger>();
    iu_setggrightson = std::make_unique<news::u_ggmanger>();
    post<&w_cxdy::ue_getggconfig>();
}

void w_cxdy::ue_listgg(const QString &ggdata)
{
    if (!ids_ggdata || ids_ggdata->rowCount() < 1 || !iu_setggbottomson || !iu_setggrightson)
        return;
    iu_setggbottomson->uf_setggdata2(ole_bottomson, ggdata, QStringLiteral("bottomson"));
    iu_setggrightson->uf_setggdata2(ole_rightson, ggdata, QStringLiteral("rightson"));
}

void w_cxdy::closing()
{
    // The managers stop their timers before the panes they show pages in go away.
    iu_setggbottomson.reset();
    iu_setggrightson.reset();
    ids_ggdata.reset();
}

void w_cxdy::layoutControls(QSize units)
{
    const queries::QueryLayout l = queries::layoutQuerySheet(units);
    const auto put = [](QWidget *w, const QRect &r) { place(w, r.x(), r.y(), r.width(), r.height()); };
    put(ole_rightson, l.ole_rightson);
    put(dw_1, l.dw_1);
    put(cb_1, l.cb_1);
    put(cb_2, l.cb_2);
    put(cb_3, l.cb_3);
    put(cb_4, l.cb_4);
    put(ole_bottomson, l.ole_bottomson);
}

void w_cxdy::clickQuery()
{
    const QVariant result = openResponse<w_cxtj>();
    if (result.metaType() != QMetaType::fromType<queries::st_reportfilter>())
        return;
    const auto rf = result.value<queries::st_reportfilter>();
    dw_1->setDataObject(rf.dwname);
    dw_1->setTransaction(&sqlca);
    if (rf.dwname == QLatin1String("d_retrievesfsjsfxm2"))
        uf_setdwlist5(dw_1, gl_color);
    else
        uf_setdwlist2(dw_1, gl_color);
    // A report with no rows shows only its summary line ("记录数：0"), which a screen reader on
    // the report's empty table does not reach: it is told.
    if (dw_1->retrieve(rf.arguments()) == 0)
        platform::ui::announce(this, QStringLiteral("记录数 0"));
}

void w_cxdy::clickExport()
{
    const QString shown = dw_1->dataObject();
    if (shown.isEmpty() || shown == QLatin1String("d_reportbmp"))
        return;
    uf_setexceltitlecn(dw_1);
}
