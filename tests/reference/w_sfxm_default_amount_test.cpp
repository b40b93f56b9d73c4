// A charge item's default amount is money to the cent, as the receipt's rows that take it are
// stored and printed: 收费项目设置 refuses a place beyond it, and text that is no amount at all, with
// the message of any invalid entry, keeps the field for the correction and stores nothing until
// the figure is one it takes.
#include "tests/dataedit/dataedit_test_support.h"

#include "reference/settings_windows.h"

#include <optional>

using namespace dataedit_testing;

namespace {

const QString kSaved = QStringLiteral("您已成功保存数据！");
const QString kInvalid = QStringLiteral("您输入的默认金额无效！");

class ChargeItemAmountTest : public DataEditTest {
protected:
    void SetUp() override
    {
        DataEditTest::SetUp();
        logInAdministrator();
    }
    QList<QVariantList> storedAmount(const QString &item)
    {
        return stored(QStringLiteral("select mrje from sfxm where sfxm2 = ?"), {item});
    }
};

TEST_P(ChargeItemAmountTest, ADefaultAmountBeyondTheCentOrNoAmountIsRefusedInItsFieldAndNothingStored)
{
    struct Case {
        const char *typed;
        std::optional<double> taken;  // none: refused
    };
    const Case cases[] = {
        {"12.345", {}},  {"12.3458", {}},        {"0.001", {}}, {"1e-3", {}},
        {"abc", {}},     {"12a", {}},            {"1.2.3", {}},
        {"12.34", 12.34}, {"12.340", 12.34},    {"1,234.5", 1234.5}, {"7", 7},
    };
    auto *w = show(new w_sfxm);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString item = QStringLiteral("检查%1").arg(++n);
        click(w->uo_1);
        ASSERT_TRUE(w->ib_ifedit);
        type(w->dw_1, QStringLiteral("sfxm2"), item);
        ASSERT_EQ(w->dw_1->setColumn(QStringLiteral("mrje")), 1);
        auto *edit = qobject_cast<QLineEdit *>(w->dw_1->editor());
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        const qsizetype shown = responder.boxes().size();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Tab);
        if (c.taken) {
            EXPECT_EQ(textsFrom(shown), QStringList());
            click(w->uo_11);
            EXPECT_EQ(textsFrom(shown), QStringList{kSaved});
            const auto row = storedAmount(item);
            ASSERT_EQ(row.size(), 1);
            EXPECT_DOUBLE_EQ(row[0][0].toDouble(), *c.taken);
            click(w->uo_12);
            continue;
        }
        ASSERT_EQ(textsFrom(shown), QStringList{kInvalid});
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
        // The field keeps the focus with the figure selected, and the row has none.
        EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("mrje"));
        ASSERT_EQ(QApplication::focusWidget(), w->dw_1->editor());
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("mrje")).isNull());
        // 保存 while the figure stands: refused again, nothing written.
        click(w->uo_11);
        EXPECT_EQ(textsFrom(shown), (QStringList{kInvalid, kInvalid}));
        EXPECT_EQ(storedAmount(item).size(), 0);
        // The correction replaces the selected figure and is what is stored.
        QTest::keyClicks(edit, QStringLiteral("8.5"));
        QTest::keyClick(edit, Qt::Key_Tab);
        click(w->uo_11);
        EXPECT_EQ(textsFrom(shown), (QStringList{kInvalid, kInvalid, kSaved}));
        const auto row = storedAmount(item);
        ASSERT_EQ(row.size(), 1);
        EXPECT_DOUBLE_EQ(row[0][0].toDouble(), 8.5);
        click(w->uo_12);
    }
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ChargeItemAmountTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
