#include "browser_test_support.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>

using namespace browser_testing;

namespace {

class BrowserAccessibleTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // As when a screen reader listens: the toolkit then builds the accessibility tree.
        QAccessible::setActive(true);
    }
    void TearDown() override
    {
        BrowserTest::TearDown();
        QAccessible::setActive(false);
    }
};

// The entries a reader finds under the first 收费项目 cell of a window's item grid.
QStringList itemEntries(platform::dataview::DataView *grid)
{
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    for (int i = 0; table && i < table->childCount(); ++i) {
        QAccessibleInterface *cell = table->child(i);
        if (cell->text(QAccessible::Name) != QStringLiteral("收费项目"))
            continue;
        QStringList out;
        if (cell->role() != QAccessible::ComboBox || cell->childCount() < 1)
            return out;
        QAccessibleInterface *list = cell->child(0);
        for (int e = 0; list && e < list->childCount(); ++e)
            out << list->child(e)->text(QAccessible::Name);
        return out;
    }
    return {};
}

TEST_P(BrowserAccessibleTest, TheGridsItemCellsOfferTheEntriesTheReceiptWindowOffers)
{
    storeWithItems(QStringLiteral("X1"), QDate(2024, 1, 5), {{QStringLiteral("西药费"), 12.0}});
    w_sjgl *browser = openBrowser();
    const QStringList entries = itemEntries(browser->dw_2);
    EXPECT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.contains(QStringLiteral("西药费"))) << entries.join(u' ').toStdString();
    EXPECT_EQ(entries, itemEntries(open()->dw_2));
}

INSTANTIATE_TEST_SUITE_P(Engines, BrowserAccessibleTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
