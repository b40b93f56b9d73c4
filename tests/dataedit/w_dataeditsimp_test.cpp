/*
 * Tests the w_dataeditsimp window against a database, once for each engine. The window opens in
 * list mode, and its buttons switch it into edit mode to add or modify a row, save it, delete it,
 * return to the list or close. The WindowTest fixture builds a window from a list view name and an
 * edit view name. A ScriptedResponder records every message box and supplies the button answers.
 * The shared helpers count, stored, exec, refuse and allow read the stored table or make it refuse
 * a kind of write, so each test can check both the screen and the stored rows.
 */
#include "dataedit_test_support.h"

#include "platform/dataview/store.h"

using namespace dataedit_testing;
using platform::ui::ScriptedResponder;

namespace {

// Message texts and the box title are compared verbatim with what the responder recorded, so they
// must match the window's wording character for character.
const QString kPrompt = QStringLiteral("操作提示");
const QString kSaved = QStringLiteral("您已成功保存数据！");
const QString kDuplicate = QStringLiteral("您输入记录的关键字与其它记录重复，请重新输入！");
const QString kUnsaved = QStringLiteral("您已经对数据进行了修改，是否正行保存？");

class WindowTest : public DataEditTest {
protected:
    // The view names are set before show(), so they are already in place when the window is shown
    // and loads its views.
    w_dataeditsimp *open(const QString &list, const QString &edit)
    {
        auto *w = new w_dataeditsimp;
        w->is_listdwname = list;
        w->is_editdwname = edit;
        return show(w);
    }
    // The jsfs pair starts with three stored rows, which later counts such as 3 and 4 rely on.
    w_dataeditsimp *jsfs() { return open(QStringLiteral("d_list_jsfs"), QStringLiteral("d_edit_jsfs")); }
    // Collects only the message texts, in the order the boxes were shown, so a test can compare a
    // whole sequence such as kDuplicate then kSaved.
    QStringList texts() const
    {
        QStringList out;
        for (const auto &b : responder.boxes())
            out << b.text;
        return out;
    }
    // Selects the list row holding the value and opens it for modification.
    void modify(w_dataeditsimp *w, const QString &column, const QVariant &value)
    {
        // rowOf gives a row number starting at 1, so a value of 0 or less means the value is not
        // in the list and the test stops there.
        const long row = rowOf(w->dw_1, column, value);
        ASSERT_GT(row, 0);
        ASSERT_EQ(w->dw_1->setRow(row), 1);
        // After uo_3, dw_1 holds only the chosen row, which is why later steps read and type into
        // row 1.
        click(w->uo_3);
        ASSERT_TRUE(w->ib_ifedit);
        ASSERT_EQ(w->dw_1->store().rowCount(), 1);
    }
};

} // namespace

// The sfxmbxbl views give five listed rows and three key columns, read in the order ylzl, lx,
// sfxm2.
TEST_P(WindowTest, OpensInListModeWithTheKeysOfTheListView)
{
    auto *w = open(QStringLiteral("d_listsfxmbxbl"), QStringLiteral("d_editsfxmbxbl"));
    EXPECT_FALSE(w->ib_ifedit);
    EXPECT_EQ(w->dw_1->dataObject(), QStringLiteral("d_listsfxmbxbl"));
    EXPECT_EQ(w->dw_1->store().rowCount(), 5);
    EXPECT_EQ(w->dw_2->dataObject(), QStringLiteral("d_editsfxmbxbl"));
    EXPECT_EQ(w->dw_3->dataObject(), QStringLiteral("d_editsfxmbxbl"));
    // The colour must come from the global title colour, so a change to gl_dwtitlecolor shows up
    // here.
    EXPECT_EQ(w->il_dwcolor, gl_dwtitlecolor);
    ASSERT_EQ(w->st_keys.size(), 3);
    EXPECT_EQ(w->st_keys[0].s_key, QStringLiteral("ylzl"));
    EXPECT_EQ(w->st_keys[1].s_key, QStringLiteral("lx"));
    EXPECT_EQ(w->st_keys[2].s_key, QStringLiteral("sfxm2"));
    for (auto *b : {w->uo_1, w->uo_2, w->uo_3, w->uo_7})
        EXPECT_TRUE(b->isEnabled()) << b->name().toStdString();
    for (auto *b : {w->uo_11, w->uo_12})
        EXPECT_FALSE(b->isEnabled()) << b->name().toStdString();
    // With three key columns, the filter built from the current row holds two "and(" joins.
    EXPECT_EQ(w->uf_currenttofilter(w->dw_1).count(QStringLiteral("and(")), 2);
}

TEST_P(WindowTest, WithoutViewNamesStaysEmpty)
{
    // A list name made only of spaces counts as no name: no data object is set and no keys are
    // collected.
    auto *w = open(QStringLiteral("  "), QStringLiteral("d_edit_jsfs"));
    EXPECT_TRUE(w->dw_1->dataObject().isEmpty());
    EXPECT_TRUE(w->st_keys.isEmpty());
    // Clicking uo_1 without a loaded view must not switch the window into edit mode.
    click(w->uo_1);
    EXPECT_FALSE(w->ib_ifedit);
}

TEST_P(WindowTest, ChangeToEditSwitchesTheFiveButtons)
{
    auto *w = jsfs();
    // The sequence true, false, true checks both directions and a repeat of the same switch.
    for (bool edit : {true, false, true}) {
        w->uf_changetoedit(edit);
        EXPECT_EQ(w->ib_ifedit, edit);
        for (auto *b : {w->uo_1, w->uo_2, w->uo_3}) {
            EXPECT_EQ(b->isEnabled(), !edit);
            // The widget state and the p_1 flag are checked separately, since the button must keep
            // the two in step.
            EXPECT_EQ(b->p_1->b_enabled, !edit);
        }
        for (auto *b : {w->uo_11, w->uo_12}) {
            EXPECT_EQ(b->isEnabled(), edit);
            EXPECT_EQ(b->p_1->b_enabled, edit);
        }
        // uo_7 stays enabled in both modes, so the window can always be closed.
        EXPECT_TRUE(w->uo_7->isEnabled());
    }
}

TEST_P(WindowTest, AddAndSaveStoresTheRowAndStaysInEditMode)
{
    auto *w = jsfs();
    click(w->uo_1);
    ASSERT_TRUE(w->ib_ifedit);
    // In edit mode dw_1 takes the edit view and starts with a single blank row.
    EXPECT_EQ(w->dw_1->dataObject(), QStringLiteral("d_edit_jsfs"));
    EXPECT_EQ(w->dw_1->store().rowCount(), 1);
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("支付宝"));
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("扫码"));
    click(w->uo_11);
    EXPECT_EQ(texts(), QStringList{kSaved});
    EXPECT_EQ(responder.boxes().last().title, kPrompt);
    // Exactly one stored row must match both typed values, which proves the insert used what was
    // typed.
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ? and bz = ?"), {QStringLiteral("支付宝"), QStringLiteral("扫码")}), 1);
    EXPECT_TRUE(w->ib_ifedit);
    // dw_2 keeps a copy of the row as saved, and later duplicate checks compare against this copy.
    EXPECT_EQ(w->dw_2->store().getItem(1, QStringLiteral("jsfs")).toString(), QStringLiteral("支付宝"));
    // A second change in the same stay compares with the row as saved: no duplicate notice.
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("二维码"));
    click(w->uo_11);
    EXPECT_EQ(texts(), (QStringList{kSaved, kSaved}));
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ? and bz = ?"), {QStringLiteral("支付宝"), QStringLiteral("二维码")}), 1);
    // Return goes back to the list as stored.
    click(w->uo_12);
    EXPECT_FALSE(w->ib_ifedit);
    // The list is read again from storage: the three original rows plus the one added.
    EXPECT_EQ(w->dw_1->store().rowCount(), 4);
}

TEST_P(WindowTest, EveryAddPutsTheFocusIntoTheFirstFieldOfTheNewRow)
{
    auto *w = jsfs();
    // The window has to be active, or QApplication::focusWidget() would not report the editor that
    // holds focus.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    auto expectTypingInFirstField = [w](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_TRUE(w->ib_ifedit);
        // The new row is the last one, so its number equals the row count.
        EXPECT_EQ(w->dw_1->getRow(), w->dw_1->store().rowCount()) << "the new row is current";
        EXPECT_EQ(w->dw_1->getColumnName(), QStringLiteral("jsfs"));
        ASSERT_NE(w->dw_1->editor(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), w->dw_1->editor());
    };
    click(w->uo_1);
    expectTypingInFirstField("first Add");
    // Typing goes where the focus is, into the new row's first field.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("微信"));
    QApplication::sendEvent(QApplication::focusWidget(), &typed);
    // Moving to another column makes the typed text reach the store, which is then read back.
    w->dw_1->setColumn(QStringLiteral("bz"));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("jsfs")), QStringLiteral("微信"));
    click(w->uo_11);
    click(w->uo_12);
    ASSERT_FALSE(w->ib_ifedit);
    click(w->uo_1);
    // Checks that the focus does not stay in the column that was left current before Save and
    // Return.
    expectTypingInFirstField("second Add, after a save and Return from the second field");
    click(w->uo_12);
    click(w->uo_1);
    expectTypingInFirstField("third Add, after Return with nothing typed");
}

TEST_P(WindowTest, SaveWithNothingTypedDoesNothing)
{
    auto *w = jsfs();
    click(w->uo_1);
    click(w->uo_11);
    // An untouched new row is not saved and shows no message, so the table keeps its three rows.
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_EQ(count(QStringLiteral("jsfs")), 3);
    // Nor does Save after Modify without a change.
    click(w->uo_12);
    modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
    click(w->uo_11);
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_P(WindowTest, DuplicateKeyIsRefusedUntilCorrected)
{
    // The bxbl views start with six stored rows.
    auto *w = open(QStringLiteral("d_listbxbl"), QStringLiteral("d_editbxbl"));
    click(w->uo_1);
    ASSERT_EQ(w->dw_1->setColumn(QStringLiteral("ylzl")), 1);
    // The key value is written directly into the store, so only lx goes through typing.
    w->dw_1->store().setItem(1, QStringLiteral("ylzl"), QStringLiteral("合作医疗"));
    type(w->dw_1, QStringLiteral("lx"), QStringLiteral("门诊"));
    click(w->uo_11);
    // The key combination already exists in storage, so the save is refused and nothing is
    // inserted.
    EXPECT_EQ(texts(), QStringList{kDuplicate});
    EXPECT_EQ(count(QStringLiteral("bxbl")), 6);
    // The refused entry stays in the form, so the user can correct it in place.
    EXPECT_EQ(w->dw_1->store().getItem(1, QStringLiteral("lx")).toString(), QStringLiteral("门诊"));
    type(w->dw_1, QStringLiteral("lx"), QStringLiteral("体检"));
    click(w->uo_11);
    // After the correction the same form saves, and the row count goes from six to seven.
    EXPECT_EQ(texts(), (QStringList{kDuplicate, kSaved}));
    EXPECT_EQ(count(QStringLiteral("bxbl")), 7);
}

TEST_P(WindowTest, ModifyWithTheKeyUnchangedAndChanged)
{
    auto *w = jsfs();
    // Key unchanged: no probe, the row is updated.
    modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("找零"));
    click(w->uo_11);
    EXPECT_EQ(texts(), QStringList{kSaved});
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ? and bz = ?"), {QStringLiteral("现金"), QStringLiteral("找零")}), 1);
    // Changed and changed back: no probe either.
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("银行卡"));
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("现金"));
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("零钱"));
    click(w->uo_11);
    EXPECT_EQ(texts(), (QStringList{kSaved, kSaved}));
    // Changed to another row's key: refused, nothing written.
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("银行卡"));
    click(w->uo_11);
    EXPECT_EQ(texts().last(), kDuplicate);
    // The refused change left the stored row under its old key.
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {QStringLiteral("现金")}), 1);
    // Changed to a free key: the row is found by its stored key and renamed.
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("现金支付"));
    click(w->uo_11);
    EXPECT_EQ(texts().last(), kSaved);
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {QStringLiteral("现金")}), 0);
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ? and bz = ?"), {QStringLiteral("现金支付"), QStringLiteral("零钱")}), 1);
    // The total stays three, because the row was renamed and not inserted a second time.
    EXPECT_EQ(count(QStringLiteral("jsfs")), 3);
    // The key changes again, from the renamed row.
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("现金2"));
    click(w->uo_11);
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {QStringLiteral("现金2")}), 1);
    // The total is still three after a second rename.
    EXPECT_EQ(count(QStringLiteral("jsfs")), 3);
}

TEST_P(WindowTest, ModifyFindsAKeyWithAQuote)
{
    // The key holds a single quote, written doubled in this SQL, and a tilde.
    exec(QStringLiteral("insert into jsfs (jsfs, bz) values ('O''Neil~', null)"));
    auto *w = jsfs();
    // Opening the row must locate it by this key.
    modify(w, QStringLiteral("jsfs"), QStringLiteral("O'Neil~"));
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("q"));
    click(w->uo_11);
    EXPECT_EQ(texts(), QStringList{kSaved});
    // The update must find the row by its exact stored key, quote included.
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ? and bz = ?"), {QStringLiteral("O'Neil~"), QStringLiteral("q")}), 1);
}

TEST_P(WindowTest, ModifyOfARowDeletedElsewhereRereadsTheList)
{
    auto *w = jsfs();
    ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("医保卡"))), 1);
    // The row is deleted behind the window's back, after it was selected in the list.
    exec(QStringLiteral("delete from jsfs where jsfs = '医保卡'"));
    click(w->uo_3);
    EXPECT_FALSE(w->ib_ifedit);
    EXPECT_EQ(w->dw_1->dataObject(), QStringLiteral("d_list_jsfs"));
    // Modify finds the row gone and reads the list again, with no message box: three rows become
    // two.
    EXPECT_EQ(w->dw_1->store().rowCount(), 2);
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_P(WindowTest, DeleteConfirmedAndRefused)
{
    auto *w = jsfs();
    // answer is the button the responder presses on the confirmation. refused makes the database
    // reject deletes for this case only. rowsAfter is the listed row count and storedAfter the
    // stored row count.
    struct Case { QString key; int answer; bool refused; long rowsAfter; long storedAfter; QStringList titles; };
    const Case cases[] = {
        {QStringLiteral("银行卡"), 2, false, 3, 3, {kPrompt}},
        {QStringLiteral("银行卡"), 1, true, 3, 3, {kPrompt, QStringLiteral("错误提示0001")}},
        {QStringLiteral("医保卡"), 1, false, 2, 2, {kPrompt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        if (c.refused)
            refuse(QStringLiteral("jsfs"), QStringLiteral("delete"));
        // Only the boxes shown from this point belong to the current case.
        const int before = responder.boxes().size();
        ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("jsfs"), c.key)), 1);
        responder.answer(c.answer);
        click(w->uo_2);
        QStringList titles;
        for (int i = before; i < responder.boxes().size(); ++i)
            titles << responder.boxes()[i].title;
        EXPECT_EQ(titles, c.titles);
        // The first box of each case is always the confirmation question, whatever the answer.
        EXPECT_EQ(responder.boxes()[before].text, QStringLiteral("您确定要删除该记录吗？"));
        if (c.refused)
            EXPECT_TRUE(responder.boxes().last().text.contains(QStringLiteral("refused by test")));
        EXPECT_EQ(w->dw_1->store().rowCount(), c.rowsAfter);
        // A refused delete must leave no row waiting in the store's deleted buffer; the row goes
        // back into the list.
        EXPECT_EQ(w->dw_1->store().deletedCount(), 0);
        EXPECT_EQ(count(QStringLiteral("jsfs")), c.storedAfter);
        if (c.refused)
            allow(QStringLiteral("jsfs"), QStringLiteral("delete"));
    }
    // The refused row was not deleted along with the later one.
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {QStringLiteral("银行卡")}), 1);
}

TEST_P(WindowTest, SaveRefusedByTheDatabaseKeepsTheEntriesForARetry)
{
    auto *w = jsfs();
    refuse(QStringLiteral("jsfs"), QStringLiteral("insert"));
    click(w->uo_1);
    type(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("支票"));
    click(w->uo_11);
    // A refused insert shows exactly one box, the error, and no success message.
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示0001"));
    EXPECT_TRUE(responder.boxes()[0].text.contains(QStringLiteral("refused by test")));
    // The typed key stays in the form, so Save can be pressed again without retyping.
    EXPECT_EQ(w->dw_1->store().getItem(1, QStringLiteral("jsfs")).toString(), QStringLiteral("支票"));
    EXPECT_EQ(count(QStringLiteral("jsfs")), 3);
    allow(QStringLiteral("jsfs"), QStringLiteral("insert"));
    click(w->uo_11);
    EXPECT_EQ(texts().last(), kSaved);
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = ?"), {QStringLiteral("支票")}), 1);
}

TEST_P(WindowTest, ReturnWithChangesAsksYesNoCancel)
{
    struct Case { int answer; bool editAfter; QString storedBz; };
    // Each case gets a fresh window, because the three answers leave the window in different
    // states.
    const Case cases[] = {
        {3, true, QString()},                   // Cancel: the edit stays with its change
        {2, false, QString()},                  // No: changes dropped, back to the stored list
        {1, true, QStringLiteral("改")},        // Yes: saved, still in edit mode
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto *w = jsfs();
        modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
        type(w->dw_1, QStringLiteral("bz"), QStringLiteral("改"));
        const int before = responder.boxes().size();
        responder.answer(c.answer);
        click(w->uo_12);
        // The Return click must have shown at least one box, and the first new box must be the
        // unsaved-changes question.
        ASSERT_GT(responder.boxes().size(), before);
        const auto &box = responder.boxes()[before];
        EXPECT_EQ(box.text, kUnsaved);
        EXPECT_EQ(box.title, kPrompt);
        EXPECT_EQ(box.buttons, platform::ui::YesNoCancel);
        EXPECT_EQ(w->ib_ifedit, c.editAfter);
        // Reads the stored remark of the modified row to see whether the answer led to a save.
        const auto rows = stored(QStringLiteral("select bz from jsfs where jsfs = ?"), {QStringLiteral("现金")});
        EXPECT_EQ(rows.value(0).value(0).toString(), c.storedBz);
        if (c.answer == 3)
            EXPECT_EQ(w->dw_1->store().getItem(1, QStringLiteral("bz")).toString(), QStringLiteral("改"));
        // The window is deleted at the end of each case so the cases do not share a window.
        delete w;
    }
    // Without changes Return goes straight back to the list.
    auto *w = jsfs();
    modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
    const int before = responder.boxes().size();
    click(w->uo_12);
    EXPECT_EQ(responder.boxes().size(), before);
    EXPECT_FALSE(w->ib_ifedit);
    // Back in list mode with nothing changed, all three stored rows are listed.
    EXPECT_EQ(w->dw_1->store().rowCount(), 3);
}

TEST_P(WindowTest, CloseWithChangesAsksYesNoCancel)
{
    struct Case { int answer; bool staysOpen; QString storedBz; };
    const Case cases[] = {
        {3, true, QString()},
        {2, false, QString()},
        {1, true, QStringLiteral("关")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // A QPointer becomes null when the window is destroyed, which tells a closed window from
        // one that stayed open.
        QPointer<w_dataeditsimp> w = jsfs();
        modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
        type(w->dw_1, QStringLiteral("bz"), QStringLiteral("关"));
        const int before = responder.boxes().size();
        responder.answer(c.answer);
        click(w->uo_7);
        // Runs the pending deferred deletes, so a window closed with deleteLater is really gone
        // before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_GT(responder.boxes().size(), before);
        EXPECT_EQ(responder.boxes()[before].text, kUnsaved);
        EXPECT_EQ(!w.isNull() && w->isVisible(), c.staysOpen);
        const auto rows = stored(QStringLiteral("select bz from jsfs where jsfs = ?"), {QStringLiteral("现金")});
        EXPECT_EQ(rows.value(0).value(0).toString(), c.storedBz);
        if (c.answer == 1) {
            // Saved: the next close asks nothing.
            const int asked = responder.boxes().size();
            click(w->uo_7);
            EXPECT_EQ(responder.boxes().size(), asked);
        }
        // delete on a null pointer does nothing, so this also works after a window has already
        // been deleted.
        delete w.data();
    }
    // In list mode, and after Add with nothing typed, the window closes without a question.
    for (bool add : {false, true}) {
        QPointer<w_dataeditsimp> w = jsfs();
        if (add)
            click(w->uo_1);
        const int before = responder.boxes().size();
        click(w->uo_7);
        EXPECT_EQ(responder.boxes().size(), before);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

TEST_P(WindowTest, ARefusingWriteCheckStopsSaveAndDeleteBeforeAnythingIsWritten)
{
    auto *w = jsfs();
    int asked = 0;
    bool allowed = false;
    // Counts each call to the hook; allowed decides the hook's answer for each step below.
    w->writeCheck = [&] {
        ++asked;
        return allowed;
    };
    modify(w, QStringLiteral("jsfs"), QStringLiteral("现金"));
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("改"));
    click(w->uo_11);
    // The check is asked once for the save and, while it refuses, nothing is written and no
    // success message is shown.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(texts().contains(kSaved));
    EXPECT_EQ(stored(QStringLiteral("select bz from jsfs where jsfs = '现金'")).value(0).value(0).toString(), QString());
    EXPECT_TRUE(w->ib_ifedit);
    // The refused entry stays in the form, still in edit mode.
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("bz")), QStringLiteral("改"));
    // Once the check agrees, the same form saves as typed.
    allowed = true;
    click(w->uo_11);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(texts().last(), kSaved);
    EXPECT_EQ(stored(QStringLiteral("select bz from jsfs where jsfs = '现金'")).value(0).value(0).toString(), QStringLiteral("改"));

    // Delete: asked after its own question, and the row stays stored and listed.
    click(w->uo_12);
    allowed = false;
    ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("现金"))), 1);
    // Answer 2 is No to the delete question, so the check must not run at all.
    responder.answer(2);
    click(w->uo_2);
    EXPECT_EQ(asked, 2) << "No to the question asks no check";
    responder.answer(1);
    // Answer 1 is Yes, so the check runs once and refuses.
    click(w->uo_2);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(count(QStringLiteral("jsfs"), QStringLiteral("jsfs = '现金'")), 1);
    EXPECT_EQ(w->dw_1->store().rowCount(), 3);
    // The refused delete leaves the row in storage, in the list and out of the deleted buffer.
    EXPECT_EQ(w->dw_1->store().deletedCount(), 0);
}

TEST_P(WindowTest, InvalidInputNamesTheCaptionWithoutItsColon)
{
    struct Case { QString label; QString caption; };
    // The message uses the label with at most one trailing colon removed, full-width or ASCII; a
    // second colon stays.
    const Case cases[] = {
        {QStringLiteral("默认金额："), QStringLiteral("默认金额")},
        {QStringLiteral("默认金额:"), QStringLiteral("默认金额")},
        {QStringLiteral("默认金额"), QStringLiteral("默认金额")},
        {QStringLiteral("默认金额::"), QStringLiteral("默认金额:")},
        {QStringLiteral("金额：："), QStringLiteral("金额：")},
    };
    auto *w = open(QStringLiteral("d_listsfxm"), QStringLiteral("d_editsfxm"));
    modify(w, QStringLiteral("sfxm2"), QStringLiteral("挂号费"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // Changes the label text inside the view; an empty result means the change was accepted.
        ASSERT_EQ(w->dw_1->store().modify(QStringLiteral("mrje_t.Text='%1'").arg(c.label)), QString());
        const int before = responder.boxes().size();
        type(w->dw_1, QStringLiteral("mrje"), QStringLiteral("abc"));
        // acceptText applies the typed text to the column, and this is where the check on the
        // entry runs.
        w->dw_1->acceptText();
        ASSERT_EQ(responder.boxes().size(), before + 1);
        EXPECT_EQ(responder.boxes().last().text, QStringLiteral("您输入的") + c.caption + QStringLiteral("无效！"));
        EXPECT_EQ(responder.boxes().last().title, kPrompt);
        // The invalid text is rejected and the stored value stays 1.0.
        EXPECT_DOUBLE_EQ(w->dw_1->store().getItemNumber(1, QStringLiteral("mrje")), 1.0);
    }
    // None of the rejected entries left the row marked as changed.
    EXPECT_EQ(w->dw_1->store().modifiedCount(), 0);
}

TEST_P(WindowTest, ClickMarksTheRowAndDoubleClickModifiesIt)
{
    auto *w = jsfs();
    // Clicking row 2 puts a row condition into the detail colour expression, so the clicked row is
    // drawn differently.
    w->dw_1->clicked(0, 0, 2, QString());
    const QString colour = w->dw_1->store().describe(QStringLiteral("DataWindow.Detail.Color"));
    EXPECT_TRUE(colour.contains(QStringLiteral("getrow() = 2"))) << colour.toStdString();
    w->dw_1->clicked(0, 0, 0, QString());
    // A click with row 0, which is outside the rows, leaves the colour expression as it was.
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("DataWindow.Detail.Color")), colour);
    w->dw_1->doubleClicked(0, 0, 0, QString());
    // A double-click outside the rows opens nothing.
    EXPECT_FALSE(w->ib_ifedit);
    ASSERT_EQ(w->dw_1->setRow(2), 1);
    const QString key = w->dw_1->store().getItemString(2, QStringLiteral("jsfs"));
    w->dw_1->doubleClicked(0, 0, 2, QString());
    EXPECT_TRUE(w->ib_ifedit);
    // Double-clicking row 2 opens that row into edit mode, as the single row with the same key.
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("jsfs")), key);
}

TEST_P(WindowTest, ListColumnsTakeNoEditing)
{
    auto *w = jsfs();
    // Columns are numbered from 1 up to columnTotal.
    for (int c = 1; c <= w->dw_1->store().columnTotal(); ++c) {
        w->dw_1->setColumn(c);
        EXPECT_EQ(w->dw_1->editor(), nullptr) << c;
    }
}

// Every test in WindowTest runs once for each engine that databaseEngines returns.
INSTANTIATE_TEST_SUITE_P(Engines, WindowTest, ::testing::ValuesIn(testing_support::databaseEngines()));
