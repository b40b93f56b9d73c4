// Drop-down child views on a real database, through the widget: a drop-down lists the database's
// rows without any test code filling it, is re-read with an argument per category, follows its
// parent's retrieval, and keeps the rows a window put there itself.
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/units.h"
#include "tests/support/database.h"

#include <QComboBox>
#include <QSet>

#include <gtest/gtest.h>

using namespace platform::dataview;
using testing_support::TestDatabase;

namespace {

QSet<QString> comboTexts(const QWidget *editor)
{
    QSet<QString> texts;
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
    return texts;
}

QSet<QString> columnTexts(const DataStore &s, const QString &column)
{
    QSet<QString> texts;
    for (long r = 1; r <= s.rowCount(); ++r)
        texts << s.getItemString(r, column);
    return texts;
}

class ChildViewTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
        view.resize(1200, 700);
        view.show();
        view.activateWindow();
        view.setFocus();
    }

    // A view of `name` on the database with one row to edit.
    void open(const QString &name)
    {
        ASSERT_EQ(view.setDataObject(name), 1);
        view.setTransaction(&db->tr());
        view.store().dbErrorHandler = [this](const DbError &e) {
            dbErrors << e.text;
            return 1;
        };
        ASSERT_EQ(view.store().insertRow(0), 1);
    }

    QWidget *editorOf(const QString &column)
    {
        EXPECT_EQ(view.setColumn(column), 1) << column.toStdString();
        return view.editor();
    }

    std::unique_ptr<TestDatabase> db;
    platform::ui::FixedLayoutDpi dpi{96, 96};
    platform::ui::ScriptedResponder responder;
    DataView view;
    QStringList dbErrors;
};

const QSet<QString> departments{QStringLiteral("内科"), QStringLiteral("外科"), QStringLiteral("儿科"),
                                QStringLiteral("妇产科"), QStringLiteral("中医科")};
const QSet<QString> payments{QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("医保卡")};

TEST_P(ChildViewTest, ADropDownListsTheDatabaseRowsWhenItsEditorOpens)
{
    open(QStringLiteral("d_sfsj"));
    EXPECT_EQ(view.store().loadedChild(QStringLiteral("zyks")), nullptr) << "nothing is read before it is needed";
    EXPECT_EQ(comboTexts(editorOf(QStringLiteral("zyks"))), departments);
    EXPECT_EQ(comboTexts(editorOf(QStringLiteral("jsfs"))), payments);
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(ChildViewTest, AChildMadeBeforeTheTransactionFillsWhenTheParentGetsOne)
{
    ASSERT_EQ(view.setDataObject(QStringLiteral("d_sfsj")), 1);
    DataStore *ks = view.store().child(QStringLiteral("zyks"));
    ASSERT_NE(ks, nullptr);
    EXPECT_EQ(ks->rowCount(), 0);
    view.setTransaction(&db->tr());
    EXPECT_EQ(columnTexts(*ks, QStringLiteral("ks")), departments);
}

TEST_P(ChildViewTest, AChildReReadWithACategoryListsOnlyThatCategory)
{
    open(QStringLiteral("d_retrievesfsjsfxm"));
    // The grid's drop-down takes the fee category: nothing is read without it.
    EXPECT_TRUE(comboTexts(editorOf(QStringLiteral("sfxm2"))).isEmpty());
    const struct { const char *category; QSet<QString> items; } cases[] = {
        {"医药费", {QStringLiteral("西药费"), QStringLiteral("中成药费"), QStringLiteral("中草药费")}},
        // As many items as the category before: the open editor must still follow.
        {"其他", {QStringLiteral("床位费"), QStringLiteral("护理费"), QStringLiteral("材料费")}},
        {"治疗费", {QStringLiteral("治疗费"), QStringLiteral("化验费"), QStringLiteral("检查费"), QStringLiteral("手术费")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category);
        ASSERT_EQ(view.store().retrieveChild(QStringLiteral("sfxm2"), {QString::fromUtf8(c.category)}), c.items.size());
        EXPECT_EQ(comboTexts(view.editor()), c.items) << "the open editor shows the rows read again";
        EXPECT_EQ(comboTexts(editorOf(QStringLiteral("sfxm2"))), c.items);
    }
    // The same through the child itself, as the grid's focus handler does.
    ASSERT_EQ(view.store().child(QStringLiteral("sfxm2"))->retrieve({QStringLiteral("诊查费")}), 2);
    EXPECT_EQ(comboTexts(view.editor()), (QSet<QString>{QStringLiteral("挂号费"), QStringLiteral("诊查费")}));
    // The parent's retrieval leaves the category the window chose.
    EXPECT_EQ(view.retrieve({QStringLiteral("MZ000")}), 0);
    EXPECT_EQ(view.store().loadedChild(QStringLiteral("sfxm2"))->rowCount(), 2);
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(ChildViewTest, AChildFollowsItsParentUntilTheCallerTakesItsRowsOver)
{
    open(QStringLiteral("d_sfsj"));
    DataStore *ks = view.store().child(QStringLiteral("zyks"));
    DataStore *jsfs = view.store().child(QStringLiteral("jsfs"));
    ASSERT_TRUE(ks && jsfs);
    ASSERT_EQ(ks->rowCount(), 5);
    ASSERT_EQ(jsfs->rowCount(), 3);

    // The query dialog's "all" entry after the retrieved departments.
    const long all = ks->insertRow(0);
    ASSERT_EQ(ks->setItem(all, QStringLiteral("ks"), QStringLiteral("全部")), 1);
    ASSERT_EQ(db->tr().execute(QStringLiteral("insert into jsfs (jsfs) values (?)"), {QStringLiteral("支票")}), 0);
    ASSERT_EQ(db->tr().commit(), 0);

    EXPECT_EQ(view.retrieve({QStringLiteral("MZ000")}), 0);
    EXPECT_EQ(ks->rowCount(), 6) << "the caller's rows stay";
    EXPECT_EQ(ks->getItemString(6, QStringLiteral("ks")), QStringLiteral("全部"));
    EXPECT_EQ(jsfs->rowCount(), 4) << "an untouched child is read again with its parent";
    ASSERT_EQ(view.store().insertRow(0), 1);  // a receipt to edit again
    EXPECT_TRUE(comboTexts(editorOf(QStringLiteral("zyks"))).contains(QStringLiteral("全部")));

    // Until the caller reads it again itself.
    EXPECT_EQ(ks->retrieve(), 5);
    EXPECT_EQ(comboTexts(editorOf(QStringLiteral("zyks"))), departments);
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ChildViewTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
