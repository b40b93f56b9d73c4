#include "receipt_admin/w_sjgl.h"

#include "platform/dataview/definition.h"
#include "platform/db/link_failure.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"
#include "receipts/receipt_amounts.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_save.h"
#include "receipts/today.h"
#include "receipts/receipt_sheet.h"
#include "utility/globals.h"

#include <QAccessible>
#include <QFont>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>

using namespace platform::ui;
using platform::dataview::DataStore;
using platform::dataview::DataView;
using platform::dataview::DbError;

w_sjgl::w_sjgl() : WorkSheet(QStringLiteral("w_sjgl"), QStringLiteral("医疗收据管理"), 4073, 3012)
{
    setOpenCentered(true);
    m_storedItems = std::make_unique<DataStore>(QStringLiteral("d_listsfsjxm"));
    m_itemRows = std::make_unique<DataStore>(QStringLiteral("d_listsfsjxm"));
    createControls();
    wireEvents();
    wireOlderEvents();
}

w_sjgl::~w_sjgl() = default;

void w_sjgl::createControls()
{
    // Created bottom of the stacking order first, so that each control lies over the ones before.
    cb_1 = commandButton(this, QStringLiteral("cb_1"), QStringLiteral("关闭"), 3118, 2208, 402, 84);
    cb_2 = commandButton(this, QStringLiteral("cb_2"), QStringLiteral("作废"), 2683, 2208, 402, 84);
    cb_3 = commandButton(this, QStringLiteral("cb_3"), QStringLiteral("查询"), 2249, 2208, 402, 84);
    cb_4 = commandButton(this, QStringLiteral("cb_4"), QStringLiteral("尾页"), 1815, 2208, 402, 84);
    cb_5 = commandButton(this, QStringLiteral("cb_5"), QStringLiteral("下一页"), 1381, 2208, 402, 84);
    cb_6 = commandButton(this, QStringLiteral("cb_6"), QStringLiteral("上一页"), 946, 2208, 402, 84);
    cb_7 = commandButton(this, QStringLiteral("cb_7"), QStringLiteral("首页"), 512, 2208, 402, 84);
    for (QPushButton *b : {cb_1, cb_2, cb_3, cb_4, cb_5, cb_6, cb_7})
        b->setFont(QFont(QStringLiteral("宋体"), 9));
    ole_config = blankPane(this, QStringLiteral("ole_config"), 101, 24, 297, 120);
    st_1 = shadowPanel(this, QStringLiteral("st_1"), 14, 8, 402, 196);
    dw_1 = dataView(this, QStringLiteral("dw_1"), QStringLiteral("d_sfsj"), 64, 20, 3657, 2140, false);
    dw_2 = dataView(this, QStringLiteral("dw_2"), QStringLiteral("d_retrievesfsjsfxm"), 256, 876, 3269, 548, false);
    formPane = new receipts::FormPane(this, dw_1, dw_2);
    dw_6 = dataView(this, QStringLiteral("dw_6"), QStringLiteral("d_listsjsfxmb"), 338, 1572, 686, 400, false);
    dw_7 = dataView(this, QStringLiteral("dw_7"), QStringLiteral("d_printsj"), 1664, 1632, 686, 400, false);
    dw_7->setFrameShape(QFrame::StyledPanel);
    dw_8 = dataView(this, QStringLiteral("dw_8"), QStringLiteral("d_listsj"), 489, 1716, 686, 400, false);
    dw_8->setFrameShape(QFrame::StyledPanel);
    ole_bottomson = blankPane(this, QStringLiteral("ole_bottomson"), 55, 2128, 2139, 140);
    st_more = staticText(this, QStringLiteral("st_more"), QString(), 14, 2208, 480, 84, {.color = QColor(128, 0, 0)});
    st_more->setWordWrap(true);
    st_more->hide();
    for (DataView *hidden : {dw_6, dw_7, dw_8})
        hidden->hide();
    // Stored receipts are looked at, never edited here.
    for (DataView *dw : {dw_1, dw_2})
        dw->setEnabled(false);
    for (QPushButton *b : {cb_7, cb_6, cb_5, cb_4, cb_3, cb_2, cb_1})
        b->raise();
    // Tab goes along the buttons by their tab order: 作废 and 关闭 first, then 查询, 尾页 and the
    // paging buttons (those of one rank as they were made).
    const QList<QPushButton *> order{cb_2, cb_1, cb_3, cb_4, cb_7, cb_6, cb_5};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    receipts::showReceiptViews(*dw_1, *dw_2);
}

void w_sjgl::wireEvents()
{
    const auto on = [this](QPushButton *b, void (w_sjgl::*handler)()) {
        connect(b, &QPushButton::clicked, this, guard(b->objectName(), QStringLiteral("clicked"), [this, handler] {
                    (this->*handler)();
                }));
    };
    on(cb_7, &w_sjgl::clickFirst);
    on(cb_6, &w_sjgl::clickPrevious);
    on(cb_5, &w_sjgl::clickNext);
    on(cb_4, &w_sjgl::clickLast);
    on(cb_3, &w_sjgl::clickSearch);
    on(cb_2, &w_sjgl::clickVoid);
    connect(cb_1, &QPushButton::clicked, this, guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { close(); }));

    dw_1->store().dbErrorHandler = [](const DbError &e) {
        messageBox(QStringLiteral("错误提示0001"), QStringLiteral("更新收费单据出错：") + e.text, StopSign);
        return 1;
    };
    dw_6->store().dbErrorHandler = [](const DbError &e) {
        messageBox(QStringLiteral("错误提示0001"),
                   QStringLiteral("更新收费单据收费项目出错：") + platform::db::failureDetail(e.sqlState, e.text, e.sql), StopSign);
        return 1;
    };
}

void w_sjgl::open() { startOpening(); }

void w_sjgl::layoutControls(QSize units)
{
    const receipts::SheetLayout l = receipts::placeSheet(
        {st_1, formPane, {cb_1, cb_2, cb_3, cb_4, cb_5, cb_6, cb_7}, ole_bottomson}, units,
        receipts::kBrowserButtons);
    // The note of items the grid cannot show fills the free place left of the buttons, down to the
    // window's bottom edge.
    const int noteTop = l.st_1.bottom() + 1 + 4;
    place(st_more, l.st_1.x(), noteTop, std::max(l.button(7).x() - 20 - l.st_1.x(), 0), units.height() - noteTop - 8);
}

void w_sjgl::ue_opened()
{
    // The sheet takes the focus as it opens, on 关闭 (the form and the grid are only looked at, and
    // a stray Enter must void nothing), so that a screen reader announces the sheet's control and
    // not what of the frame had the focus before.
    cb_1->setFocus(Qt::OtherFocusReason);
    dw_1->setTransaction(&sqlca);
    dw_1->store().insertRow(0);
    // The form here is only looked at: its lists are read for a screen reader alone, which is
    // offered them as the entry window offers them (its questions read none). Without one, the
    // browser opens without their five turns to the server.
    if (QAccessible::isActive())
        receipts::readFormLists(dw_1->store());
    // Empty as a read for the empty serial leaves them (no item line has one), without asking
    // the server.
    for (DataView *dw : {dw_2, dw_6}) {
        dw->setTransaction(&sqlca);
        dw->store().reset();
    }
    m_storedItems->setTransaction(&sqlca);
    m_itemRows->setTransaction(&sqlca);
    dw_7->setTransaction(&sqlca);
    auto &grid = dw_2->store();
    for (int i = 0; i < receipts::kSlots; ++i) {
        const long r = grid.insertRow(0);
        if (r > 0)
            grid.setItem(r, QStringLiteral("xlh"), is_xlh);
    }
    dw_2->setRow(1);
    // The item names offered as in the entry window, though the grid here is only looked at.
    receipts::loadCategoryItems(grid, sqlca, 1, grid.column(QStringLiteral("sfxm2")));

    dw_8->setTransaction(&sqlca);
    receipt_admin::listenForStoredReceipts(dw_8->store());
    dw_8->retrieve();
    auto &list = dw_8->store();
    if (list.rowCount() == 0)
        return;
    const long today = receipt_admin::firstOfDay(list, receipts::today());
    list.setRow(today > 0 ? today : list.rowCount());
    if (uf_setdisplay() != -1)
        uf_ifzf();
}

int w_sjgl::uf_setdisplay()
{
    const auto &list = dw_8->store();
    const long row = list.getRow();
    if (row < 1)
        return -1;
    const QString xlh = list.getItemString(row, QStringLiteral("xlh"));
    if (receipts::isBlank(xlh))
        return -1;
    return showReceipt(xlh);
}

int w_sjgl::showReceipt(const QString &xlh)
{
    auto &form = dw_1->store();
    if (dw_1->retrieve({xlh}) < 1 || form.rowCount() < 1) {
        emptyGrid();
        st_more->clear();
        st_more->hide();
        m_shown.clear();
        return -1;
    }
    form.setRow(1);
    m_shown = xlh;
    dw_6->retrieve({xlh});
    emptyGrid();

    const std::vector<receipt_admin::ItemLine> shown = receipt_admin::itemLines(dw_6->store(), true);
    receipt_admin::SlotPlacement placed = receipt_admin::placeItems(shown);
    auto &grid = dw_2->store();
    for (int i = 0; i < receipts::kSlots; ++i) {
        const auto &slot = placed.places[std::size_t(i)];
        if (!slot)
            continue;
        grid.setItem(i + 1, QStringLiteral("sfxm2"), slot->sfxm2);
        grid.setItem(i + 1, QStringLiteral("je"), slot->je ? QVariant(*slot->je) : QVariant());
    }
    // Lines whose charge item is gone have no row with a category: the stored lines tell them.
    if (m_storedItems->retrieve({xlh}) >= 0) {
        for (const auto &line : receipt_admin::missingFrom(receipt_admin::itemLines(*m_storedItems, false), shown))
            placed.unplaced.push_back(line);
    }
    const QString note = receipt_admin::unplacedText(placed.unplaced);
    st_more->setText(note);
    st_more->setToolTip(note);
    st_more->setVisible(!note.isEmpty());

    setBoxes(receipts::numeralsOf(form.evaluate(QStringLiteral("compute_3"), 1)));
    return 0;
}

void w_sjgl::emptyGrid()
{
    auto &grid = dw_2->store();
    grid.reset();
    for (int i = 0; i < receipts::kSlots; ++i)
        grid.insertRow(0);
    dw_2->setRow(1);
}

void w_sjgl::setBoxes(const receipts::Numerals &numerals)
{
    dw_1->store().modify(receipts::numeralsAssignment(numerals));
}

void w_sjgl::uf_ifzf()
{
    const auto &form = dw_1->store();
    if (form.getRow() < 1)
        return;
    cb_2->setText(form.getItemString(form.getRow(), QStringLiteral("zf")) == QStringLiteral("是") ? QStringLiteral("取消作废")
                                                                                                : QStringLiteral("作废"));
}

QString w_sjgl::formText(const QString &object) const
{
    return dw_1->store().describe(object + QStringLiteral(".Text"));
}

long w_sjgl::rowOfShown() const { return receipt_admin::rowOfSerial(dw_8->store(), m_shown); }
