// Dates the criteria dialog refuses while the per-item report with changed ticks is chosen: the
// refusal names the field, puts the focus there, and the ticks are not written.
#include "query_test_support.h"

#include <QTest>

using namespace query_testing;

namespace {

class CriteriaBadInputTest : public QueryTest {};

TEST_P(CriteriaBadInputTest, ARefusedDateWritesNoTicksAndTheNextConfirmStillCan)
{
    const QString kStart = QStringLiteral("您输入的开始日期无效！");
    const QString kEnd = QStringLiteral("您输入的结束日期无效！");
    const QString kOrder = QStringLiteral("您输入的开始日期大于结束日期！");
    struct Case {
        const char *name;
        QString start, end;  // typed into the masked fields key by key
        QString message;
        const char *focus;
    };
    const Case cases[] = {
        {"a start on 30 February 2100", QStringLiteral("21000230"), QStringLiteral("20260305"), kStart, "em_1"},
        {"the empty date itself", QStringLiteral("19000101"), QStringLiteral("20260305"), kStart, "em_1"},
        {"year 0000", QStringLiteral("00000101"), QStringLiteral("20260305"), kStart, "em_1"},
        {"all nines", QStringLiteral("99999999"), QStringLiteral("20260305"), kStart, "em_1"},
        {"letters, which the mask drops", QStringLiteral("abcd"), QStringLiteral("20260305"), kStart, "em_1"},
        {"an end on 30 February 2100", QStringLiteral("20260305"), QStringLiteral("21000230"), kEnd, "em_2"},
        {"an end of zeros", QStringLiteral("20260305"), QStringLiteral("00000000"), kEnd, "em_2"},
        {"a start in 9999 after a valid end", QStringLiteral("99991231"), QStringLiteral("20260305"), kOrder, "em_2"},
        {"an end on 1900-01-02 before the start", QStringLiteral("20260305"), QStringLiteral("19000102"), kOrder, "em_2"},
    };
    const auto ticks = storedTicks();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = responder.boxes().size();
        QString focus;
        QString afterwards;
        const auto rf = runDialog([&](w_cxtj &d) {
            d.rb_9->click();
            d.cb_4->click();
            for (auto [field, text] : {std::pair{d.em_1, c.start}, std::pair{d.em_2, c.end}}) {
                field->clear();
                field->setCursorPosition(0);
                QTest::keyClicks(field, text);
            }
            confirm(d);
            if (QWidget *w = d.focusWidget())
                focus = w->objectName();
            EXPECT_EQ(storedTicks(), ticks);
            // Corrected, the same dialog confirms and writes the ticks.
            d.em_1->setText(QStringLiteral("2026-03-01"));
            d.em_2->setText(QStringLiteral("2026-03-05"));
            confirm(d);
            afterwards = d.isVisible() ? QStringLiteral("open") : QStringLiteral("closed");
        });
        ASSERT_EQ(responder.boxes().size(), before + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
        EXPECT_EQ(responder.boxes().last().text, c.message);
        EXPECT_EQ(focus, QString::fromLatin1(c.focus));
        ASSERT_TRUE(rf);
        EXPECT_EQ(afterwards, QStringLiteral("closed"));
        EXPECT_EQ(rf->bdate, QDate(2026, 3, 1));
        EXPECT_NE(storedTicks(), ticks);
        // Put the ticks back for the next row.
        for (auto it = ticks.begin(); it != ticks.end(); ++it)
            exec(QStringLiteral("update sfxm set choose = ? where sfxm2 = ?"),
                 {it.value() == QStringLiteral("<null>") ? QVariant() : QVariant(it.value().toDouble()), it.key()});
        ASSERT_EQ(storedTicks(), ticks);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CriteriaBadInputTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
