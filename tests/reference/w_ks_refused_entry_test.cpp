// A figure refused in a settings window keeps its field, as in the receipt window: the subsidy
// of a department takes one decimal, and the correction typed after the message is stored.
#include "tests/dataedit/dataedit_test_support.h"

#include "reference/settings_windows.h"

#include <functional>

using namespace dataedit_testing;

namespace {

class DepartmentEntryTest : public DataEditTest {
protected:
    void SetUp() override
    {
        DataEditTest::SetUp();
        logInAdministrator();
    }
};

TEST_P(DepartmentEntryTest, ASubsidyRefusedOnTheWayOutKeepsItsFieldForTheCorrection)
{
    const QList<std::pair<const char *, Qt::Key>> routes{
        {"Tab", Qt::Key_Tab}, {"Shift+Tab", Qt::Key_Backtab}, {"Return", Qt::Key_Return}};
    auto *w = show(new w_ks);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    int n = 0;
    for (const auto &[name, key] : routes) {
        SCOPED_TRACE(name);
        const QString ks = QStringLiteral("新科%1").arg(++n);
        click(w->uo_1);
        ASSERT_TRUE(w->ib_ifedit);
        type(w->dw_1, QStringLiteral("ks"), ks);
        ASSERT_EQ(w->dw_1->setColumn(QStringLiteral("bt")), 1);
        auto *edit = qobject_cast<QLineEdit *>(w->dw_1->editor());
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        const qsizetype shown = responder.boxes().size();
        QTest::keyClicks(edit, QStringLiteral("12.34"));
        EXPECT_EQ(edit->text(), QStringLiteral("12.3"));
        QTest::keyClick(edit, key);
        ASSERT_EQ(responder.boxes().size(), shown + 1);
        EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("bt"));
        ASSERT_EQ(QApplication::focusWidget(), w->dw_1->editor());
        EXPECT_EQ(edit->selectedText(), edit->text());
        QTest::keyClicks(edit, QStringLiteral("8"));
        QTest::keyClick(edit, Qt::Key_Tab);
        click(w->uo_11);
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您已成功保存数据！"));
        const auto row = stored(QStringLiteral("select bt from ks where ks = ?"), {ks});
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0][0].toDouble(), 8.0);
        click(w->uo_12);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DepartmentEntryTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
