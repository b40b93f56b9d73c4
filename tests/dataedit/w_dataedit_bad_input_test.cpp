// Entries the reference tables' edit window must store exactly or refuse: keys with the
// characters that quote, escape or match in the key filter and in SQL, text over its column's
// byte length, numbers beyond what a column holds. A stored key is then found again by the
// duplicate probe, so a second row with it is refused and the table keeps one.
#include "dataedit_test_support.h"

#include "platform/dataview/store.h"

using namespace dataedit_testing;

namespace {

const QString kSaved = QStringLiteral("您已成功保存数据！");
const QString kDuplicate = QStringLiteral("您输入记录的关键字与其它记录重复，请重新输入！");

class DataEditBadInputTest : public DataEditTest {
protected:
    w_dataeditsimp *open(const QString &list, const QString &edit)
    {
        auto *w = new w_dataeditsimp;
        w->is_listdwname = list;
        w->is_editdwname = edit;
        return show(w);
    }
};

TEST_P(DataEditBadInputTest, SettlementMethodKeysAreStoredAsTypedAndFoundAgain)
{
    struct Case {
        const char *name;
        QString typed;
        QString stored;  // the key as stored
    };
    const Case cases[] = {
        {"a quote", QStringLiteral("O'Neil"), QStringLiteral("O'Neil")},
        {"percent and underscore", QStringLiteral("50%_off"), QStringLiteral("50%_off")},
        {"the filter's escape character", QStringLiteral("a~'b~t"), QStringLiteral("a~'b~t")},
        {"a backslash and a double quote", QStringLiteral("a\\\"b"), QStringLiteral("a\\\"b")},
        {"a tab pasted inside", QStringLiteral("a\tb"), QStringLiteral("a\tb")},
        {"blanks around", QStringLiteral(" 现金 "), QStringLiteral(" 现金 ")},
        {"21 bytes", QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), QStringLiteral("ABCDEFGHIJKLMNOPQRST")},
        {"eleven Chinese characters", QStringLiteral("一二三四五六七八九十百"), QStringLiteral("一二三四五六七八九十")},
    };
    auto *w = open(QStringLiteral("d_list_jsfs"), QStringLiteral("d_edit_jsfs"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const long rows = count(QStringLiteral("jsfs"));
        click(w->uo_1);
        paste(w->dw_1, QStringLiteral("jsfs"), c.typed);
        EXPECT_EQ(w->dw_1->store().getItemString(w->dw_1->getRow(), QStringLiteral("jsfs")), c.stored);
        qsizetype shown = responder.boxes().size();
        click(w->uo_11);
        EXPECT_EQ(textsFrom(shown), QStringList{kSaved});
        EXPECT_EQ(count(QStringLiteral("jsfs")), rows + 1);
        EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {c.stored}), 1);

        // The same key once more: the probe finds the stored row, nothing is written.
        click(w->uo_12);
        ASSERT_FALSE(w->ib_ifedit);
        click(w->uo_1);
        paste(w->dw_1, QStringLiteral("jsfs"), c.typed);
        paste(w->dw_1, QStringLiteral("bz"), QStringLiteral("again"));
        shown = responder.boxes().size();
        click(w->uo_11);
        EXPECT_EQ(textsFrom(shown), QStringList{kDuplicate});
        EXPECT_EQ(count(QStringLiteral("jsfs")), rows + 1);
        EXPECT_TRUE(w->ib_ifedit);
        // Leave the refused row unsaved and go back to the list.
        responder.answer(2);
        click(w->uo_12);
        ASSERT_FALSE(w->ib_ifedit);
    }
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

TEST_P(DataEditBadInputTest, ANulInAnyFieldIsRefusedAsInvalidAndNothingIsStored)
{
    struct Case {
        const char *name;
        QString column;
        QString message;
    };
    const Case cases[] = {
        {"in the key", QStringLiteral("jsfs"), QStringLiteral("您输入的结算方式无效！")},
        {"in the remark", QStringLiteral("bz"), QStringLiteral("您输入的备注无效！")},
    };
    auto *w = open(QStringLiteral("d_list_jsfs"), QStringLiteral("d_edit_jsfs"));
    const auto before = stored(QStringLiteral("select jsfs, bz from jsfs order by jsfs"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        click(w->uo_1);
        paste(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("新方式"));
        const qsizetype shown = responder.boxes().size();
        paste(w->dw_1, c.column, QStringLiteral("n") + QChar(0) + QStringLiteral("b"));
        ASSERT_EQ(responder.boxes().size(), shown + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
        EXPECT_EQ(responder.boxes().last().text, c.message);
        EXPECT_EQ(w->dw_1->getColumnName(), c.column);
        EXPECT_FALSE(w->dw_1->store().getItemString(1, c.column).contains(QChar(0)));
        // Given up, the row is saved without it.
        paste(w->dw_1, c.column, QStringLiteral("新方式"));
        click(w->uo_11);
        EXPECT_EQ(responder.boxes().last().text, kSaved);
        EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {QStringLiteral("新方式")}), 1);
        exec(QStringLiteral("delete from jsfs where jsfs = '新方式'"));
        EXPECT_EQ(stored(QStringLiteral("select jsfs, bz from jsfs order by jsfs")), before);
        click(w->uo_12);
        ASSERT_FALSE(w->ib_ifedit);
    }
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

TEST_P(DataEditBadInputTest, ChargeItemAmountsBeyondADoubleAreRefusedAndTheRowKeepsItsValue)
{
    const QString kAmount = QStringLiteral("您输入的默认金额无效！");
    struct Case {
        const char *name;
        QString typed;
        QString message;   // empty: taken
        QString stored;    // mrje as stored after Save
    };
    const Case cases[] = {
        {"1e308", QStringLiteral("1e308"), {}, QStringLiteral("1e+308")},
        {"minus zero", QStringLiteral("-0"), {}, QStringLiteral("0")},
        {"beyond a double", QStringLiteral("1e309"), kAmount, QStringLiteral("1")},
        {"not a number", QStringLiteral("nan"), kAmount, QStringLiteral("1")},
        {"infinity", QStringLiteral("-inf"), kAmount, QStringLiteral("1")},
        {"a quote", QStringLiteral("1'"), kAmount, QStringLiteral("1")},
        {"full-width digits", QStringLiteral("１２"), kAmount, QStringLiteral("1")},
    };
    auto *w = open(QStringLiteral("d_listsfxm"), QStringLiteral("d_editsfxm"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("update sfxm set mrje = 1 where sfxm2 = '挂号费'"));
        if (w->ib_ifedit) {
            if (w->dw_1->store().modifiedCount() > 0)
                responder.answer(2);
            click(w->uo_12);
        }
        const long row = rowOf(w->dw_1, QStringLiteral("sfxm2"), QStringLiteral("挂号费"));
        ASSERT_GT(row, 0);
        ASSERT_EQ(w->dw_1->setRow(row), 1);
        click(w->uo_3);
        ASSERT_TRUE(w->ib_ifedit);
        const qsizetype shown = responder.boxes().size();
        paste(w->dw_1, QStringLiteral("mrje"), c.typed);
        EXPECT_EQ(textsFrom(shown), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (!c.message.isEmpty()) {
            EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("mrje"));
            EXPECT_DOUBLE_EQ(w->dw_1->store().getItemNumber(1, QStringLiteral("mrje")), 1.0);
            EXPECT_EQ(w->dw_1->store().modifiedCount(), 0);
            // The cashier gives the entry up.
            paste(w->dw_1, QStringLiteral("mrje"), QStringLiteral("1"));
            continue;
        }
        click(w->uo_11);
        EXPECT_EQ(textsFrom(shown), QStringList{kSaved});
        const auto mrje = stored(QStringLiteral("select mrje from sfxm where sfxm2 = ?"), {QStringLiteral("挂号费")});
        ASSERT_EQ(mrje.size(), 1);
        EXPECT_EQ(QString::number(mrje[0][0].toDouble(), 'g', 17), c.stored);
    }
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, DataEditBadInputTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
