// Several listeners on one store: views sharing it, the window's own code, typed text accepted
// from whichever view holds it; and what each change announces.
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/units.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace platform::dataview;

namespace {

// Folder given to addViewSearchPath before any setDataObject, so the view names used in these
// tests are looked up in it.
const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

// Text for importText: one line per key k<first> to k<first+count-1>, each tab-separated with 1,
// 0.5 and an empty last field and ended by CRLF; rowsOfText(201, 2) gives
// "k201\t1\t0.5\t\r\nk202\t1\t0.5\t\r\n", so each call adds exactly count rows.
QString rowsOfText(int first, int count)
{
    QString text;
    for (int i = first; i < first + count; ++i)
        text += QStringLiteral("k%1\t1\t0.5\t\r\n").arg(i);
    return text;
}

// Every announcement of a store, in order, as text.
struct Recorder {
    // Each entry names the signal and its arguments, e.g. "inserted 1-3" for rowsInserted(1, 3) or
    // "current 0" for currentRowChanged(0).
    QStringList heard;
    explicit Recorder(DataStore &s)
    {
        QObject::connect(&s, &DataStore::rowsReset, [this] { heard << QStringLiteral("reset"); });
        QObject::connect(&s, &DataStore::rowsInserted, [this](long a, long b) { heard << QStringLiteral("inserted %1-%2").arg(a).arg(b); });
        QObject::connect(&s, &DataStore::rowsRemoved, [this](long a, long b) { heard << QStringLiteral("removed %1-%2").arg(a).arg(b); });
        QObject::connect(&s, &DataStore::itemChanged, [this](long r, int c) { heard << QStringLiteral("item %1,%2").arg(r).arg(c); });
        QObject::connect(&s, &DataStore::statusChanged, [this] { heard << QStringLiteral("status"); });
        QObject::connect(&s, &DataStore::currentRowChanged, [this](long r) { heard << QStringLiteral("current %1").arg(r); });
        QObject::connect(&s, &DataStore::definitionChanged, [this] { heard << QStringLiteral("definition"); });
    }
    // Hands back what was heard since the last call and empties the list, so each step is checked
    // against its own announcements only.
    QStringList take() { return std::exchange(heard, {}); }
};

// One store shown by two views; b sits in a unique_ptr so a test can destroy that view while the
// store and view a live on.
struct SharedViews {
    platform::ui::FixedLayoutDpi dpi{96, 96};
    platform::ui::ScriptedResponder responder;
    DataStore store;
    DataView a;
    std::unique_ptr<DataView> b = std::make_unique<DataView>();

    // Loads the definition into the store first, then points both views at it; each is sized and
    // shown so its vertical scroll bar has a real range to compare.
    explicit SharedViews(const QString &view)
    {
        addViewSearchPath(fixtures);
        EXPECT_EQ(store.setDataObject(view), 1);
        for (DataView *v : {&a, b.get()}) {
            v->shareStore(&store);
            v->resize(600, 300);
            v->show();
        }
    }
};

} // namespace

TEST(StoreListeners, TwoViewsOnOneStoreBothFollowItsRows)
{
    SharedViews f(QStringLiteral("d_retrieveks"));
    int heardByWindow = 0;
    QObject::connect(&f.store, &DataStore::changed, [&] { ++heardByWindow; });

    ASSERT_EQ(f.store.importText(rowsOfText(1, 200)), 200);
    // With 200 rows in a 300-pixel-high view the scroll bar has a range, and max200 is the
    // baseline for the rows added and discarded later.
    const int max200 = f.a.verticalScrollBar()->maximum();
    EXPECT_GT(max200, 0);
    EXPECT_EQ(f.b->verticalScrollBar()->maximum(), max200) << "the second view hears the change too";
    EXPECT_GT(heardByWindow, 0) << "and so does the window's own code";

    // One view goes: the other still listens.
    f.b.reset();
    ASSERT_EQ(f.store.importText(rowsOfText(201, 200)), 200);
    // 400 rows now, so a's range grows past max200 even though b was destroyed.
    EXPECT_GT(f.a.verticalScrollBar()->maximum(), max200);

    // One view goes back to its own store: it stops following, the other does not.
    auto c = std::make_unique<DataView>();
    c->shareStore(&f.store);
    c->resize(600, 300);
    c->show();
    const int max400 = f.a.verticalScrollBar()->maximum();
    EXPECT_EQ(c->verticalScrollBar()->maximum(), max400);
    // Back on its own store, which holds no rows, so c's range drops to 0 and the discard below
    // does not reach it.
    c->shareStore(nullptr);
    // Discards rows 1 to 300 of the primary buffer, leaving 100 of the 400, so a's range shrinks
    // below max400.
    EXPECT_EQ(f.store.rowsDiscard(1, 300, Buffer::Primary), 1);
    EXPECT_LT(f.a.verticalScrollBar()->maximum(), max400);
    EXPECT_EQ(c->verticalScrollBar()->maximum(), 0);

    // A shared store that goes away leaves its views on their own stores.
    {
        // Declared inside the block so it is destroyed while c still shares it.
        DataStore brief;
        ASSERT_EQ(brief.setDataObject(QStringLiteral("d_retrieveks")), 1);
        c->shareStore(&brief);
        ASSERT_EQ(brief.importText(rowsOfText(1, 200)), 200);
        EXPECT_GT(c->verticalScrollBar()->maximum(), 0);
    }
    // With brief gone c shows its own empty store again, not the 200 rows it was showing.
    EXPECT_EQ(c->store().rowCount(), 0);
    EXPECT_EQ(c->verticalScrollBar()->maximum(), 0);
}

TEST(StoreListeners, AcceptTextTakesTheTypedTextFromTheViewThatHoldsIt)
{
    SharedViews f(QStringLiteral("d_sfsj"));
    ASSERT_EQ(f.store.insertRow(0), 1);
    // Only b opens an editor, so only b holds text for acceptText to take.
    ASSERT_EQ(f.b->setColumn(QStringLiteral("xm")), 1);
    auto *edit = qobject_cast<QLineEdit *>(f.b->editor());
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Li Lei"));
    EXPECT_TRUE(f.store.getItemString(1, QStringLiteral("xm")).isEmpty()) << "typed, not yet accepted";

    // The window asks the store, not the view: the view holding the text puts it in.
    EXPECT_EQ(f.store.acceptText(), 1);
    EXPECT_EQ(f.store.getItemString(1, QStringLiteral("xm")), QStringLiteral("Li Lei"));

    // A view that refuses its text makes the whole acceptance fail.
    f.b->itemChanged = [](long, int, const QString &) { return 2; };
    QTest::keyClicks(edit, QStringLiteral("!"));
    EXPECT_EQ(f.store.acceptText(), -1);

    // Gone views are asked no more.
    f.b.reset();
    // The pending "!" went with b, so acceptance succeeds and the stored value stays "Li Lei".
    EXPECT_EQ(f.store.acceptText(), 1);
    EXPECT_EQ(f.store.getItemString(1, QStringLiteral("xm")), QStringLiteral("Li Lei"));

    // Hooks of the window's own come and go with their owner.
    int asked = 0;
    {
        QObject owner;
        // The hook is tied to owner: it runs during the acceptText inside the block and is dropped
        // once owner is destroyed, which leaves asked at 1.
        f.store.addAcceptTextHook(&owner, [&] { ++asked; return 1; });
        EXPECT_EQ(f.store.acceptText(), 1);
    }
    EXPECT_EQ(f.store.acceptText(), 1);
    EXPECT_EQ(asked, 1);
}

TEST(StoreListeners, EachChangeSaysWhatChanged)
{
    addViewSearchPath(fixtures);
    DataStore s;
    Recorder r(s);
    // Loading a definition announces the new definition and then a reset of the rows.
    ASSERT_EQ(s.setDataObject(QStringLiteral("d_retrieveks")), 1);
    EXPECT_EQ(r.take(), (QStringList{QStringLiteral("definition"), QStringLiteral("reset")}));

    struct Step { const char *what; std::function<void()> act; QStringList heard; };
    // Each step lists exactly what it must announce, in order: deleting row 1 below current row 3
    // announces the removal and then current 2, the refused setItem of text into bt announces
    // nothing, and modify announces only a new definition.
    const Step steps[] = {
        {"import", [&] { s.importText(rowsOfText(1, 3)); }, {QStringLiteral("inserted 1-3"), QStringLiteral("current 1")}},
        {"insert", [&] { s.insertRow(2); }, {QStringLiteral("inserted 2-2")}},
        {"set item", [&] { s.setItem(2, QStringLiteral("ks"), QStringLiteral("x")); }, {QStringLiteral("item 2,1")}},
        {"refused item", [&] { s.setItem(2, QStringLiteral("bt"), QStringLiteral("abc")); }, {}},
        {"current row", [&] { s.setRow(3); }, {QStringLiteral("current 3")}},
        {"delete before the current row", [&] { s.deleteRow(1); }, {QStringLiteral("removed 1-1"), QStringLiteral("current 2")}},
        {"item status", [&] { s.setItemStatus(1, 0, Buffer::Primary, Status::NotModified); }, {QStringLiteral("status")}},
        {"sort", [&] { s.setSort(QStringLiteral("ks D")); s.sort(); }, {QStringLiteral("reset"), QStringLiteral("current 3")}},
        {"filter", [&] { s.setFilter(QStringLiteral("ks <> 'x'")); s.filter(); }, {QStringLiteral("reset"), QStringLiteral("current 2")}},
        {"modify", [&] { s.modify(QStringLiteral("DataWindow.Color=255")); }, {QStringLiteral("definition")}},
        {"reset", [&] { s.reset(); }, {QStringLiteral("reset"), QStringLiteral("current 0")}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // All steps act on one store in turn, so each expectation depends on the rows and current
        // row left by the steps before it.
        step.act();
        EXPECT_EQ(r.take(), step.heard);
    }
}
