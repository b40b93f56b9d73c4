/*
 * Drives a Frame whose client area is a QMdiArea through opening, reactivating, listing, closing
 * and arranging sheets, and checks that openPopup reuses a live top-level window. Each FrameTest
 * fixes layout DPI at 96, puts a ScriptedResponder in place and shows a 1200x900 frame.
 * ReceiptSheet's closeQuery asks through messageBox, so a test queues answers with user.answer
 * before any close reaches it, and user.boxes counts the questions asked. Sheets are found by
 * type: opening a type that is already open returns that instance. Closed windows are deleted
 * later, so destroyClosed runs before a QPointer is expected to be null.
 */
#include "platform/ui/frame.h"
#include "platform/ui/popups.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/units.h"
#include "platform/ui/window.h"

#include "ui_test_support.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::ui;

namespace {

// Three kinds of work sheet; the receipt sheet asks before closing, as the program's do.
class ReceiptSheet : public Window {
public:
    ReceiptSheet() : Window(QStringLiteral("w_sj"))
    {
        setWindowTitle(QStringLiteral("新建医疗收据"));
        // At 96 dpi this is 1600 * 7/32 = 350 by 1200 / 4 = 300 pixels, the size the design-size
        // test expects.
        setDesignSize(1600, 1200);
    }
    // Counts open() calls, so reactivating an open sheet can be told apart from opening a new one.
    int opens = 0;

protected:
    void open() override { ++opens; }
    bool closeQuery() override
    {
        // A true result refuses the close; 2 is the No answer of YesNo, so answer(1) lets the
        // sheet close and answer(2) keeps it open.
        return messageBox(QStringLiteral("操作提示"), QStringLiteral("您确定要关闭当前窗口吗？"), Question, YesNo) == 2;
    }
};

class BrowserSheet : public Window {
public:
    BrowserSheet() : Window(QStringLiteral("w_sjgl")) { setWindowTitle(QStringLiteral("医疗收据管理")); }
};

class QuerySheet : public Window {
public:
    explicit QuerySheet(QStringList *closed = nullptr) : Window(QStringLiteral("w_cxdy")), m_closed(closed)
    {
        setWindowTitle(QStringLiteral("查询打印"));
    }

protected:
    // Records the sheet's name only when closing actually runs, so a test can see which sheets
    // really closed.
    void closing() override
    {
        if (m_closed)
            m_closed->append(name());
    }

private:
    // Not owned and may be null, in which case nothing is recorded.
    QStringList *m_closed;
};

class SettingsPopup : public Window {
public:
    // The counter is bumped on every construction, so the popup tests can tell reuse from a new
    // window.
    explicit SettingsPopup(int *created) : Window(QStringLiteral("w_dw"))
    {
        ++*created;
        // At 96 dpi that is 2834 * 7/32 = 619.94, rounded to 620, by 1792 / 4 = 448 pixels.
        setDesignSize(2834, 1792);
        setOpenCentered(true);
    }
};

class FrameTest : public testing::Test {
protected:
    FrameTest()
    {
        frame.resize(1200, 900);
        frame.show();
    }
    ~FrameTest() override
    {
        // Sheets that are left must not ask anything of the next test.
        qDeleteAll(frame.mdiArea()->subWindowList());
        // Closed windows are deleted later, so pending deletes are flushed here as well.
        destroyClosed();
    }

    QStringList titles() const
    {
        QStringList result;
        for (Window *sheet : frame.sheets())
            result.append(sheet->windowTitle());
        return result;
    }

    // Members are built in declaration order, so the DPI is fixed and the responder is in place
    // before the frame exists, and both outlive it on destruction.
    FixedLayoutDpi dpi{96, 96};
    ScriptedResponder user;
    Frame frame{QStringLiteral("w_main")};
};

} // namespace

TEST_F(FrameTest, TheClientAreaIsMdi1)
{
    EXPECT_EQ(frame.mdiArea()->objectName(), QStringLiteral("mdi_1"));
    // The MDI area fills the client widget exactly.
    EXPECT_EQ(frame.mdiArea()->geometry(), frame.client()->rect());
}

TEST_F(FrameTest, OpeningAnOpenSheetBringsItToTheFrontInsteadOfASecond)
{
    ReceiptSheet *receipt = frame.openSheet<ReceiptSheet>();
    BrowserSheet *browser = frame.openSheet<BrowserSheet>();
    EXPECT_EQ(frame.activeSheet(), browser);

    // The second request returns the same pointer and activates it; the sheet count stays 2 and
    // open() is not called again.
    EXPECT_EQ(frame.openSheet<ReceiptSheet>(), receipt);
    EXPECT_EQ(frame.sheets().size(), 2);
    EXPECT_EQ(frame.activeSheet(), receipt);
    EXPECT_EQ(receipt->opens, 1);
}

TEST_F(FrameTest, ASheetOpensAtItsDesignSize)
{
    ReceiptSheet *receipt = frame.openSheet<ReceiptSheet>();
    EXPECT_EQ(receipt->size(), QSize(350, 300));
    EXPECT_EQ(receipt->subWindow()->widget(), receipt);
}

TEST_F(FrameTest, AClosedSheetLeavesTheListAndOpensAnewNextTime)
{
    user.answer(1);
    QPointer<ReceiptSheet> first = frame.openSheet<ReceiptSheet>();
    // The answer queued above is consumed by closeQuery's box; the sheet leaves sheets() at once,
    // before it is deleted.
    EXPECT_TRUE(first->close()); // the sheet closes itself, as its return button does
    EXPECT_TRUE(frame.sheets().isEmpty());
    EXPECT_EQ(frame.activeSheet(), nullptr);
    destroyClosed();
    EXPECT_FALSE(first);

    ReceiptSheet *second = frame.openSheet<ReceiptSheet>();
    EXPECT_EQ(frame.sheets(), QList<Window *>{second});
    EXPECT_EQ(second->opens, 1);
}

TEST_F(FrameTest, TheWindowListKeepsOpeningOrderAndActivatesTheChosenSheet)
{
    frame.openSheet<QuerySheet>();
    ReceiptSheet *receipt = frame.openSheet<ReceiptSheet>();
    frame.openSheet<BrowserSheet>();
    // The list keeps the order of first opening, not of activation.
    frame.openSheet<QuerySheet>(); // to the front; its place in the list stays
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("查询打印"), QStringLiteral("新建医疗收据"), QStringLiteral("医疗收据管理")}));

    QMenu menu;
    menu.addAction(QStringLiteral("窗口列表"));
    frame.setWindowListMenu(&menu);
    emit menu.aboutToShow();
    QStringList entries;
    for (QAction *action : menu.actions()) {
        if (!action->isSeparator())
            entries.append(action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
    }
    // Entries are numbered from 1 with an & accelerator, and only the active sheet, the query
    // sheet brought forward last, is checked.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("窗口列表"), QStringLiteral("&1 查询打印 *"),
                                    QStringLiteral("&2 新建医疗收据"), QStringLiteral("&3 医疗收据管理")}));

    // Index 0 is the menu's own action, 1 the separator, 2 the query sheet, so index 3 is the
    // receipt sheet.
    menu.actions().at(3)->trigger(); // the separator comes first
    EXPECT_EQ(frame.activeSheet(), receipt);

    // Reopening the menu replaces the entries rather than adding more.
    emit menu.aboutToShow();
    // One own action, one separator and three entries make 5.
    EXPECT_EQ(menu.actions().size(), 5);
}

TEST_F(FrameTest, ClosingAllStopsAtASheetThatRefusesAndKeepsTheFrameOpen)
{
    QStringList closed;
    frame.openSheet<QuerySheet>(&closed);
    QPointer<ReceiptSheet> receipt = frame.openSheet<ReceiptSheet>();
    frame.openSheet<BrowserSheet>();
    user.answer(2); // No to "您确定要关闭当前窗口吗？"

    // Sheets close in list order: the query sheet closes, the receipt sheet refuses, and closing
    // stops there, so the browser sheet is never asked.
    EXPECT_FALSE(frame.closeAllSheets());
    EXPECT_EQ(closed, QStringList{QStringLiteral("w_cxdy")});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("新建医疗收据"), QStringLiteral("医疗收据管理")}));

    user.answer(2);
    // Closing the frame asks the receipt sheet again; its refusal keeps the frame shown and both
    // sheets open.
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(frame.sheets().size(), 2);
    // One question per refusal, two in all.
    EXPECT_EQ(user.boxes().size(), 2);

    user.answer(1);
    EXPECT_TRUE(frame.close());
    EXPECT_TRUE(frame.sheets().isEmpty());
    // The final Yes is consumed, so no queued answer is left over.
    EXPECT_EQ(user.pendingAnswers(), 0);
}

TEST_F(FrameTest, TileAndCascadeArrangeTheSheets)
{
    Window *a = frame.openSheet<QuerySheet>();
    Window *b = frame.openSheet<ReceiptSheet>();
    Window *c = frame.openSheet<BrowserSheet>();
    const QRect area = frame.mdiArea()->viewport()->rect();

    frame.tileSheets();
    const QRect ta = a->subWindow()->geometry(), tb = b->subWindow()->geometry(), tc = c->subWindow()->geometry();
    // Tiled sheets neither overlap nor leave the viewport.
    EXPECT_FALSE(ta.intersects(tb) || ta.intersects(tc) || tb.intersects(tc));
    EXPECT_TRUE(area.contains(ta) && area.contains(tb) && area.contains(tc));

    frame.cascadeSheets();
    const QPoint pa = a->subWindow()->pos(), pb = b->subWindow()->pos(), pc = c->subWindow()->pos();
    // Cascading places sheets in opening order, each lower and further right than the one before.
    EXPECT_LT(pa.x(), pb.x());
    EXPECT_LT(pb.x(), pc.x());
    EXPECT_LT(pa.y(), pb.y());
    EXPECT_LT(pb.y(), pc.y());
}

TEST_F(FrameTest, ArrangeIconsLinesMinimisedSheetsAlongTheBottom)
{
    Window *a = frame.openSheet<QuerySheet>();
    Window *b = frame.openSheet<ReceiptSheet>();
    Window *open = frame.openSheet<BrowserSheet>();
    a->subWindow()->showMinimized();
    b->subWindow()->showMinimized();
    // The icons are moved to scattered spots so that arranging them has to move them back.
    a->subWindow()->move(300, 10);
    b->subWindow()->move(10, 300);
    const QRect before = open->subWindow()->geometry();

    frame.arrangeIcons();
    const QRect area = frame.mdiArea()->viewport()->rect();
    const QRect ia = a->subWindow()->geometry(), ib = b->subWindow()->geometry();
    // The first minimised sheet sits at the bottom-left corner and the next one directly to its
    // right; the sheet that is not minimised keeps its geometry.
    EXPECT_EQ(ia.topLeft(), QPoint(0, area.height() - ia.height()));
    EXPECT_EQ(ib.topLeft(), QPoint(ia.width(), area.height() - ib.height()));
    EXPECT_EQ(open->subWindow()->geometry(), before);
}

TEST(Popups, OpeningAnOpenPopupBringsItToTheFront)
{
    int created = 0;
    // The second call finds the open popup and returns it without constructing another, so created
    // stays 1.
    auto *first = openPopup<SettingsPopup>(&created);
    auto *again = openPopup<SettingsPopup>(&created);
    EXPECT_EQ(again, first);
    EXPECT_EQ(created, 1);

    first->showMinimized();
    EXPECT_EQ(openPopup<SettingsPopup>(&created), first);
    // Reuse also restores a minimised popup.
    EXPECT_FALSE(first->isMinimized());

    first->close();
    // Once the first popup has closed, the next call builds a new one, so created goes to 2.
    auto *fresh = openPopup<SettingsPopup>(&created);
    EXPECT_EQ(created, 2);
    fresh->close();
    destroyClosed();
}

TEST(Popups, AWindowThatAsksToOpenCentredSitsInTheMiddleOfTheScreen)
{
    FixedLayoutDpi dpi(96, 96);
    int created = 0;
    auto *popup = openPopup<SettingsPopup>(&created);
    const QRect screen = popup->screen()->availableGeometry();
    const QRect frame = popup->frameGeometry();
    // One pixel of slack allows for rounding when the frame's width or height is odd.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
    popup->close();
    destroyClosed();
}
