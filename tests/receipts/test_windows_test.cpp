// The development windows of the receipt subsystem: each does its one thing.
#include "w_sj_test_support.h"

#include "platform/ui/units.h"
#include "receipts/vu_sj.h"
#include "receipts/w_test.h"

#include <QPushButton>
#include <QScrollBar>

using namespace w_sj_testing;
using platform::ui::unitsToPixels;

namespace {

TEST(TestWindows, PrintFormWindowInsertsARowAndShowsItsNumber)
{
    platform::ui::ScriptedResponder responder;
    auto *w = new w_test;
    w->show();
    QCoreApplication::processEvents();
    // Opening the window shows exactly one box. It has no title, and its text is the number of the
    // row inserted, 1.
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QString());
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("1"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Untitled"));
    EXPECT_EQ(w->dw_1->store().definition().name, QStringLiteral("d_printsjmk"));
    EXPECT_EQ(w->dw_1->store().rowCount(), 1);
    // Positions are given in the window's units and converted with unitsToPixels.
    EXPECT_EQ(w->dw_1->geometry(), unitsToPixels(183, 96, 2597, 1152));
    delete w;
}

class CountWindowTest : public ReceiptWindowTest {};

TEST_P(CountWindowTest, ButtonCountsTheReceiptsWhoseSerialStartsWithA)
{
    // Of these four receipts on one day, only the two whose serial starts with A count, the voided
    // one included. The box below therefore shows 2.
    storeReceipt(QStringLiteral("A26030500001"), testDay());
    storeReceipt(QStringLiteral("A26030500002"), testDay(), QStringLiteral("是"));
    storeReceipt(QStringLiteral("B26030500001"), testDay());
    storeReceipt(QStringLiteral("26030500001"), testDay());
    auto *w = new w_test2;
    windows << w;
    w->show();
    QCoreApplication::processEvents();
    // Nothing is shown until the button is clicked.
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_EQ(w->cb_1->text(), QStringLiteral("none"));
    w->cb_1->click();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QString());
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("2"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CountWindowTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

TEST(TestWindows, ContainerPairsTheFormWithTheGridAndScrollsToTheirEdges)
{
    vu_sj v;
    v.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(v.dw_1->store().definition().name, QStringLiteral("d_sfsj"));
    EXPECT_EQ(v.dw_2->store().definition().name, QStringLiteral("d_retrievesfsjsfxm"));
    // dw_2 lies inside dw_1. Across, 302 to 3571 falls within 64 to 3831; down, 876 to 1424 falls
    // within 20 to 2228.
    EXPECT_EQ(v.dw_1->geometry(), unitsToPixels(64, 20, 3767, 2208));
    EXPECT_EQ(v.dw_2->geometry(), unitsToPixels(302, 876, 3269, 548));
    // The container is narrower than the form; the bars bring the form's far corner into view.
    EXPECT_TRUE(v.horizontalScrollBar()->isVisible());
    EXPECT_TRUE(v.verticalScrollBar()->isVisible());
    EXPECT_GT(v.horizontalScrollBar()->maximum(), 0);
    v.horizontalScrollBar()->setValue(v.horizontalScrollBar()->maximum());
    v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum());
    // Maps the form's bottom-right corner into viewport coordinates. After both bars are scrolled
    // to their maximum, the corner must lie inside the visible rect.
    const QPoint corner = v.widget()->mapTo(v.viewport(), v.dw_1->geometry().bottomRight());
    EXPECT_TRUE(v.viewport()->rect().contains(corner)) << corner.x() << ", " << corner.y();
}

} // namespace
