// The view widget and its painter: objects land where the definition places them (free-form and
// n-up), per-row properties, editing through real key events with the item events' return codes,
// and a grid of a million rows scrolled to its end.
#include "platform/dataview/format.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/units.h"
#include "tests/support/view_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractItemView>
#include <QPushButton>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace platform::dataview;
using platform::ui::FixedLayoutDpi;
using platform::ui::ScriptedResponder;

namespace {

const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

// Types as a person would: ASCII through key presses, Chinese through the input method's commit.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(w, &commit);
        }
    }
}

int cm1000(double units)
{
    return int(std::lround(units / 1000.0 / 2.54 * 96.0));
}

// A shown view with one inserted row, its editor focused as a person would find it.
struct EditFixture {
    FixedLayoutDpi dpi{96, 96};
    DataView view;

    explicit EditFixture(const QString &name, int rows = 1)
    {
        addViewSearchPath(fixtures);
        EXPECT_EQ(view.setDataObject(name), 1);
        for (int i = 0; i < rows; ++i)
            view.store().insertRow(0);
        view.resize(900, 700);
        view.show();
        view.activateWindow();
        view.setFocus();
    }

    QWidget *focusOn(const QString &column)
    {
        EXPECT_EQ(view.setColumn(column), 1) << column.toStdString();
        QWidget *e = view.editor();
        EXPECT_NE(e, nullptr) << column.toStdString();
        if (e)
            e->setFocus();
        return e;
    }
};

} // namespace

// --- placement --------------------------------------------------------------------------------

TEST(ViewPlacement, FreeFormObjectsSitAtTheirLayoutUnitsConvertedToPixels)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore store(QStringLiteral("d_sfsj"));
    store.insertRow(0);
    PaintOptions options;
    struct Case {
        const char *object;
        QRect units;
    } cases[] = {
        {"xm", {517, 612, 654, 56}},
        {"t_1", {274, 84, 3104, 96}},
        {"compute_1", {2075, 1452, 498, 56}},
        {"p_1", {882, 116, 1879, 584}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(objectRect(store, options, QString::fromLatin1(c.object), 1).toRect(), platform::ui::unitsToPixels(c.units))
            << c.object;
    // A line's rectangle spans its two ends.
    EXPECT_EQ(objectRect(store, options, QStringLiteral("l_3"), 1),
              QRectF(QPointF(platform::ui::unitsToPixelsX(187), platform::ui::unitsToPixelsY(568)),
                     QPointF(platform::ui::unitsToPixelsX(187), platform::ui::unitsToPixelsY(2000))));
    EXPECT_TRUE(objectRect(store, options, QStringLiteral("no_such"), 1).isEmpty());
}

TEST(ViewPlacement, NUpRowsFillTheCopiesAcrossThenTheLinesDown)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore store(QStringLiteral("d_retrievesfsjsfxm"));
    for (int i = 0; i < 12; ++i)
        store.insertRow(0);
    PaintOptions options;
    const int header = cm1000(899), line = cm1000(899);
    struct Case {
        const char *object;
        long row;
        int line;      // 0-based
        double x, width;
    } cases[] = {
        {"sfxm2_1", 1, 0, 79, 1534},    {"sfxm2_1", 5, 1, 79, 1534},    {"sfxm2_1", 9, 2, 79, 1534},
        {"sfxm2_4", 4, 0, 13996, 2116}, {"sfxm2_4", 8, 1, 13996, 2116}, {"sfxm2_4", 12, 2, 13996, 2116},
        {"je_2", 6, 1, 6085, 2434},
    };
    for (const Case &c : cases) {
        const QRect expected(cm1000(c.x), header + c.line * line + cm1000(265), cm1000(c.width), cm1000(476 - (QByteArray(c.object).startsWith("je") ? 27 : 0)));
        EXPECT_EQ(objectRect(store, options, QString::fromLatin1(c.object), c.row).toRect(), expected) << c.object << " row " << c.row;
    }
    // A copy shows only its own rows: row 2 is in copy 2, not in copy 1.
    EXPECT_TRUE(objectRect(store, options, QStringLiteral("sfxm2_1"), 2).isEmpty());
    EXPECT_FALSE(objectRect(store, options, QStringLiteral("sfxm2_2"), 2).isEmpty());
    // Header objects ignore the row.
    EXPECT_EQ(objectRect(store, options, QStringLiteral("t_1"), 0).toRect(), QRect(cm1000(79), cm1000(238), cm1000(1455), cm1000(396)));
}

TEST(ViewPlacement, AGridPlacesEachRowOneDetailBandLowerAndTheSummaryAfterTheLast)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore store(QStringLiteral("d_reportsfsj2"));
    for (int i = 0; i < 3; ++i)
        store.insertRow(0);
    PaintOptions options;
    const int header = platform::ui::unitsToPixelsY(76), detail = platform::ui::unitsToPixelsY(84);
    for (long row = 1; row <= 3; ++row)
        EXPECT_EQ(objectRect(store, options, QStringLiteral("xm"), row).top(), header + (row - 1) * detail + platform::ui::unitsToPixelsY(8));
    EXPECT_EQ(objectRect(store, options, QStringLiteral("compute_3"), 0).top(), header + 3 * detail + platform::ui::unitsToPixelsY(16));
    EXPECT_EQ(objectRect(store, options, QStringLiteral("xm_t"), 0).top(), platform::ui::unitsToPixelsY(8));
}

TEST(ViewPaging, PagesHoldWhatFitsAndTheSummaryGoesWhereThereIsRoom)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore store(QStringLiteral("d_reportsfsj2"));
    // header 19 px, detail 21 px, summary 23 px.
    PaintOptions options;
    options.height = 19 + 10 * 21;  // ten lines a page, nothing to spare
    struct Case {
        int rows, pages;
        long lastFirst, lastCount;
    } cases[] = {
        {0, 1, 1, 0},     // an empty report is one page
        {9, 2, 10, 0},    // nine lines leave 21 px: the summary needs a page of its own
        {8, 1, 1, 8},     // eight lines leave room for it
        {25, 3, 21, 5},
    };
    for (const Case &c : cases) {
        store.reset();
        for (int i = 0; i < c.rows; ++i)
            store.insertRow(0);
        EXPECT_EQ(pageCount(store, options), c.pages) << c.rows;
        const RowRange last = pageRows(store, options, c.pages);
        EXPECT_EQ(last.first, c.lastFirst) << c.rows;
        EXPECT_EQ(last.count, c.lastCount) << c.rows;
    }
}

// --- per-row properties ------------------------------------------------------------------------

TEST(ViewRowProperties, PicturesFollowTheRowsKindOfCharge)
{
    DataStore store(QStringLiteral("d_sfsj"));
    store.insertRow(0);
    const ViewDef &def = store.definition();
    const ObjectDef &plain = def.objects[def.objectIndex(QStringLiteral("p_1"))];
    const ObjectDef &coop = def.objects[def.objectIndex(QStringLiteral("p_2"))];
    const ObjectDef &always = def.objects[def.objectIndex(QStringLiteral("p_3"))];
    struct Case {
        const char *ylzl;
        bool plain, coop;
    } cases[] = {{"普通收费", true, false}, {"合作医疗", false, true}, {"", false, false}};
    for (const Case &c : cases) {
        store.setItem(1, QStringLiteral("ylzl"), QString::fromUtf8(c.ylzl));
        EXPECT_EQ(rowVisible(store, plain, 1), c.plain) << c.ylzl;
        EXPECT_EQ(rowVisible(store, coop, 1), c.coop) << c.ylzl;
        EXPECT_TRUE(rowVisible(store, always, 1));
    }
}

TEST(ViewRowProperties, ColumnsShowCodeTableTextsFormatsAndDropDownDisplayValues)
{
    addViewSearchPath(fixtures);
    DataStore edit(QStringLiteral("view_edit"));
    edit.insertRow(0);
    edit.setItem(1, QStringLiteral("lx"), QStringLiteral("2"));
    edit.setItem(1, QStringLiteral("mm"), QStringLiteral("abc"));
    DataStore form(QStringLiteral("d_sfsj"));
    form.insertRow(0);
    form.setItem(1, QStringLiteral("ybje"), 1234.5);
    form.setItem(1, QStringLiteral("rq"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    auto shown = [](const DataStore &store, const char *object) {
        const ViewDef &def = store.definition();
        return columnDisplayText(store, def.objects[def.objectIndex(QString::fromLatin1(object))], 1);
    };
    EXPECT_EQ(shown(edit, "lx"), QStringLiteral("急诊"));    // the code table's text, not "2"
    EXPECT_EQ(shown(edit, "mm"), QStringLiteral("***"));
    EXPECT_EQ(shown(form, "ybje"), QStringLiteral("1,234.50"));
    EXPECT_EQ(shown(form, "rq"), QStringLiteral("2024年03月05日"));
}

TEST(ViewRowProperties, PaintingEveryViewOfTheProgramCompletes)
{
    FixedLayoutDpi dpi(96, 96);
    for (const char *name : {"d_sfsj", "d_retrievesfsjsfxm", "d_reportsfsj2", "d_listdw", "d_retrievesfsjsfxm2"}) {
        DataStore store(QString::fromLatin1(name));
        for (int i = 0; i < 5; ++i)
            store.insertRow(0);
        QImage image(800, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintOptions options;
        options.width = 800;
        options.height = 600;
        paintView(p, store, options);
        p.end();
        // The view's background and objects were drawn: the image is no longer blank white
        // everywhere (each view has a rule, a text or a field).
        bool drawn = false;
        for (int y = 0; y < 600 && !drawn; y += 2)
            for (int x = 0; x < 800 && !drawn; x += 2)
                drawn = image.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_TRUE(drawn) << name;
    }
}

// --- editing -----------------------------------------------------------------------------------

TEST(ViewEditing, TabFollowsTheTabSequenceAndSkipsDisplayOnlyColumns)
{
    EditFixture f(QStringLiteral("d_sfsj"));
    ASSERT_EQ(f.view.getColumnName(), QStringLiteral("xm"));  // tabsequence 10 comes first
    QWidget *e = f.view.editor();
    ASSERT_NE(e, nullptr);
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("lx"));
    QTest::keyClick(f.view.editor(), Qt::Key_Tab);
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("ylzl"));
    QTest::keyClick(f.view.editor(), Qt::Key_Backtab);
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("lx"));
    ASSERT_EQ(f.view.store().modify(QStringLiteral("ylzl.Edit.DisplayOnly=yes")), QString());
    QTest::keyClick(f.view.editor(), Qt::Key_Tab);
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("jsfs"));  // 40, past the display-only 30
    QTest::keyClick(f.view.editor(), Qt::Key_Return);
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("yjje"));
}

TEST(ViewEditing, ADisabledOrReadOnlyViewHasNoEditor)
{
    EditFixture f(QStringLiteral("d_sfsj"));
    ASSERT_NE(f.view.editor(), nullptr);
    f.view.setEnabled(false);
    EXPECT_EQ(f.view.editor(), nullptr);
    f.view.setEnabled(true);
    EXPECT_NE(f.view.editor(), nullptr);
    ASSERT_EQ(f.view.store().modify(QStringLiteral("DataWindow.ReadOnly=yes")), QString());
    EXPECT_EQ(f.view.editor(), nullptr);
}

TEST(ViewEditing, TypedTextIsStoredWhenTheFocusMoves)
{
    EditFixture f(QStringLiteral("d_sfsj"));
    QStringList events;
    f.view.editChanged = [&](long, int, const QString &t) { events << QStringLiteral("edit ") + t; };
    f.view.itemChanged = [&](long row, int column, const QString &t) {
        events << QStringLiteral("changed %1 %2 %3").arg(row).arg(column).arg(t);
        return 0;
    };
    f.view.itemFocusChanged = [&](long, int column) { events << QStringLiteral("focus %1").arg(column); };
    QWidget *e = f.focusOn(QStringLiteral("xm"));
    typeText(e, QStringLiteral("张三"));
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("xm")), QStringLiteral("张三"));
    const int xm = f.view.store().column(QStringLiteral("xm")), lx = f.view.store().column(QStringLiteral("lx"));
    EXPECT_EQ(events, QStringList({QStringLiteral("edit 张"), QStringLiteral("edit 张三"),
                                   QStringLiteral("changed 1 %1 张三").arg(xm), QStringLiteral("focus %1").arg(lx)}));
}

// A key a number's mask refuses is heard, and the text it leaves (123456.25 for 1234567.257)
// is never taken: the field says what it takes, the item keeps its value and the field shows
// it again, selected, with the focus. A text typed afresh afterwards is taken.
TEST(ViewEditing, AnAmountFromWhichTheMaskRefusedAKeyIsRefusedWithAMessage)
{
    ScriptedResponder responder;
    EditFixture f(QStringLiteral("d_sfsj"));
    f.view.store().setItem(1, QStringLiteral("yjje"), 50.0);
    QWidget *e = f.focusOn(QStringLiteral("yjje"));
    auto *edit = qobject_cast<QLineEdit *>(e);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1234567"));
    EXPECT_EQ(edit->text(), QStringLiteral("123456"));
    EXPECT_EQ(responder.beeps(), 1);
    QTest::keyClicks(edit, QStringLiteral(".257"));
    EXPECT_EQ(edit->text(), QStringLiteral("123456.25"));
    EXPECT_EQ(responder.beeps(), 2);
    EXPECT_EQ(f.view.acceptText(), -1);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("“yjje”只能输入不带符号、整数不超过6位、小数不超过2位的数值，"
                                                        "您输入的内容中有未被接受的字符，请重新输入！"));
    EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, QStringLiteral("yjje")), 50.0);
    EXPECT_EQ(edit->text(), QStringLiteral("50.00"));
    EXPECT_EQ(edit->selectedText(), edit->text());

    QTest::keyClicks(edit, QStringLiteral("123456.25"));
    EXPECT_EQ(f.view.acceptText(), 1);
    EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, QStringLiteral("yjje")), 123456.25);
    EXPECT_EQ(responder.boxes().size(), 1);

    // A sign is a key refused too: -30 never becomes 30. Emptying the field starts afresh.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("-30"));
    EXPECT_EQ(f.view.acceptText(), -1);
    EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, QStringLiteral("yjje")), 123456.25);
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("30"));
    EXPECT_EQ(f.view.acceptText(), 1);
    EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, QStringLiteral("yjje")), 30.0);
    EXPECT_EQ(responder.boxes().size(), 2);
}

// A refused key is forgotten once the text is corrected (a deletion, the text typed over, the
// whole text selected again and replaced by typing or pasting): the field then takes what it
// reads. Keys only added after the refused one keep the refusal, since they build on the figure
// it spoiled, and so does typing or pasting over the selection the refused key met.
TEST(ViewEditing, ACorrectionAfterARefusedKeyForgetsTheRefusal)
{
    struct Case {
        const char *name;
        const char *typed;
        std::function<void(QLineEdit *)> fix;
        std::optional<double> taken;  // none: refused, the item keeps its 50
    };
    const auto keys = [](std::initializer_list<Qt::Key> list) {
        return [keys = QList<Qt::Key>(list)](QLineEdit *e) {
            for (Qt::Key k : keys)
                QTest::keyClick(e, k);
        };
    };
    // Ctrl+A, then Ctrl+V with `text` on the clipboard, as a person selects and pastes.
    const auto selectAgainAndPaste = [](const QString &text) {
        return [text](QLineEdit *e) {
            QApplication::clipboard()->setText(text);
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(e->text(), text);
        };
    };
    const QList<Case> cases{
        {"no correction", "12.345", [](QLineEdit *) {}, {}},
        {"the last key deleted", "12.345", keys({Qt::Key_Backspace}), 12.3},
        {"a key deleted before the caret", "1234567",
         [](QLineEdit *e) {
             e->setCursorPosition(0);
             QTest::keyClick(e, Qt::Key_Delete);
         },
         23456},
        {"the text selected and typed over", "12.345",
         [](QLineEdit *e) {
             e->selectAll();
             QTest::keyClicks(e, QStringLiteral("8"));
         },
         8},
        {"a digit added after a refused sign", "-5", [](QLineEdit *e) { QTest::keyClicks(e, QStringLiteral("0")); }, {}},
        // "-30" over the whole field shows 30; that 30 selected again and replaced is typed afresh,
        // even by the same figure.
        {"the whole text selected again and pasted over as it reads", "-30", selectAgainAndPaste(QStringLiteral("30")), 30},
        {"the whole text selected again and typed over", "-30",
         [](QLineEdit *e) {
             QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(e, QStringLiteral("30"));
         },
         30},
        {"a paste over the selection the refused sign met, not selected again", "-",
         [](QLineEdit *e) {
             QApplication::clipboard()->setText(QStringLiteral("30"));
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         },
         {}},
        {"a key refused again after the correction", "12.345",
         [](QLineEdit *e) {
             QTest::keyClick(e, Qt::Key_Backspace);
             QTest::keyClicks(e, QStringLiteral("45"));
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder;
        EditFixture f(QStringLiteral("d_sfsj"));
        f.view.store().setItem(1, QStringLiteral("yjje"), 50.0);
        auto *edit = qobject_cast<QLineEdit *>(f.focusOn(QStringLiteral("yjje")));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        ASSERT_EQ(responder.beeps(), 1);
        c.fix(edit);
        const QString shown = edit->text();
        EXPECT_EQ(f.view.acceptText(), c.taken ? 1 : -1) << shown.toStdString();
        EXPECT_EQ(responder.boxes().size(), c.taken ? 0 : 1);
        EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, QStringLiteral("yjje")), c.taken.value_or(50.0));
    }
}

TEST(ViewEditing, TheByteLimitCutsAtACharacterBoundary)
{
    EditFixture f(QStringLiteral("view_edit"));
    struct Case {
        QString typed, kept;
    } cases[] = {
        {QStringLiteral("张三李"), QStringLiteral("张三")},   // 6 bytes: the third character does not fit
        {QStringLiteral("张三a李"), QStringLiteral("张三a")}, // 5 bytes exactly
        {QStringLiteral("abcdef"), QStringLiteral("abcde")},
    };
    for (const Case &c : cases) {
        auto *edit = qobject_cast<QLineEdit *>(f.focusOn(QStringLiteral("xm")));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, c.typed);
        EXPECT_EQ(edit->text(), c.kept) << c.typed.toStdString();
        ASSERT_EQ(f.view.acceptText(), 1);
        EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("xm")), c.kept);
    }
}

TEST(ViewEditing, ADropDownListShowsTheTextsAndStoresTheDataValue)
{
    EditFixture f(QStringLiteral("view_edit"));
    auto *combo = qobject_cast<QComboBox *>(f.focusOn(QStringLiteral("lx")));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("急诊"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(combo->currentText(), QStringLiteral("急诊"));
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("lx")), QStringLiteral("2"));
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("je"));
}

TEST(ViewEditing, ADropDownViewIsFilledFromItsChildAndStoresTheDataColumn)
{
    EditFixture f(QStringLiteral("d_sfsj"));
    DataStore *child = f.view.store().child(QStringLiteral("zyks"));
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->importText(QStringLiteral("内科\r\n外科\r\n儿科\r\n")), 3);
    auto *combo = qobject_cast<QComboBox *>(f.focusOn(QStringLiteral("zyks")));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("儿科"));
    combo->setCurrentIndex(0);  // the starting point; what follows is typed
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(f.view.acceptText(), 1);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("zyks")), QStringLiteral("外科"));
    const ViewDef &def = f.view.store().definition();
    EXPECT_EQ(columnDisplayText(f.view.store(), def.objects[def.objectIndex(QStringLiteral("zyks"))], 1), QStringLiteral("外科"));
}

// A window reads a drop-down's rows anew as the field is reached (the items of a category): the
// editor with the focus shows the new entries and keeps the focus, where a new editor would take
// it a second time, and a screen reader would hear the field arrive twice.
TEST(ViewEditing, RowsReadAnewForTheDropDownBeingEditedRefillItsEntriesInPlace)
{
    EditFixture f(QStringLiteral("d_sfsj"));
    DataStore *child = f.view.store().child(QStringLiteral("zyks"));
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->importText(QStringLiteral("内科\r\n外科\r\n")), 2);
    f.view.store().setItem(1, QStringLiteral("zyks"), QStringLiteral("儿科"));
    auto *combo = qobject_cast<QComboBox *>(f.focusOn(QStringLiteral("zyks")));
    ASSERT_NE(combo, nullptr);
    QCoreApplication::processEvents();
    ASSERT_TRUE(combo->hasFocus());
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentIndex(), -1);

    int focusMoves = 0;
    QObject::connect(qApp, &QApplication::focusChanged, &f.view, [&] { ++focusMoves; });
    child->reset();
    ASSERT_EQ(child->importText(QStringLiteral("眼科\r\n儿科\r\n口腔科\r\n")), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.editor(), combo);
    EXPECT_TRUE(combo->hasFocus());
    EXPECT_EQ(focusMoves, 0);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), QStringLiteral("口腔科"));
    // The value stands, now among the entries; refilling was no edit.
    EXPECT_EQ(combo->currentText(), QStringLiteral("儿科"));
    ASSERT_EQ(f.view.acceptText(), 1);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("zyks")), QStringLiteral("儿科"));
}

// A window restyles a field by modify while it is being edited: the editor is made anew from the
// field's new edit attributes, and not only refilled, for a drop-down list as for a drop-down
// view whose rows stay as they were read.
TEST(ViewEditing, AnEditorFollowsTheEditAttributesOfItsField)
{
    const struct {
        const char *view, *column;
        int entries;
    } cases[] = {
        {"view_edit", "lx", 3},   // its entries from the column's values
        {"d_sfsj", "zyks", 2},    // its entries from the rows of its drop-down view
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        EditFixture f(QString::fromLatin1(c.view));
        const QString column = QString::fromLatin1(c.column);
        if (DataStore *child = f.view.store().child(column))
            ASSERT_EQ(child->importText(QStringLiteral("内科\r\n外科\r\n")), 2);
        auto *combo = qobject_cast<QComboBox *>(f.focusOn(column));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), c.entries);
        ASSERT_EQ(f.view.store().modify(column + QStringLiteral(".Edit.Style='edit'")), QString());
        QCoreApplication::processEvents();
        EXPECT_NE(qobject_cast<QLineEdit *>(f.view.editor()), nullptr) << "the field edits as a drop-down still";
    }
}

TEST(ViewEditing, ACheckBoxStoresItsOnAndOffValues)
{
    EditFixture f(QStringLiteral("view_edit"));
    auto *box = qobject_cast<QCheckBox *>(f.focusOn(QStringLiteral("yx")));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_EQ(f.view.acceptText(), 1);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("yx")), QStringLiteral("Y"));
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_EQ(f.view.acceptText(), 1);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("yx")), QStringLiteral("N"));
}

TEST(ViewEditing, RadioButtonsShowWholeCaptionsWhereThePainterPutsThemAndStoreTheirValue)
{
    EditFixture f(QStringLiteral("t_paint"));
    QWidget *panel = f.focusOn(QStringLiteral("kind"));
    ASSERT_NE(panel, nullptr);
    const QList<QRadioButton *> buttons = panel->findChildren<QRadioButton *>();
    ASSERT_EQ(buttons.size(), 3);
    const QRect box = f.view.objectRect(QStringLiteral("kind"), 1);
    EXPECT_EQ(panel->geometry().topLeft(), box.topLeft());
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        EXPECT_GE(buttons[i]->width(), buttons[i]->sizeHint().width()) << buttons[i]->text().toStdString();
        EXPECT_TRUE(panel->rect().contains(buttons[i]->geometry())) << buttons[i]->text().toStdString();
        if (i > 0)
            EXPECT_GE(buttons[i]->x(), buttons[i - 1]->geometry().right()) << buttons[i]->text().toStdString();
    }
    QTest::mouseClick(buttons[2], Qt::LeftButton, {}, QPoint(6, buttons[2]->height() / 2));
    QTest::keyClick(buttons[2], Qt::Key_Tab);
    EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("kind")), QStringLiteral("W"));
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("note"));
}

TEST(ViewEditing, ASpinStepsInsideItsRange)
{
    EditFixture f(QStringLiteral("view_edit"));
    f.view.store().setItem(1, QStringLiteral("cs"), 1);
    auto *edit = qobject_cast<QLineEdit *>(f.focusOn(QStringLiteral("cs")));
    ASSERT_NE(edit, nullptr);
    struct Step {
        Qt::Key key;
        const char *text;
    } steps[] = {{Qt::Key_Up, "2"}, {Qt::Key_Up, "2"}, {Qt::Key_Down, "1"}, {Qt::Key_Down, "0"}, {Qt::Key_Down, "0"}};
    for (const Step &s : steps) {
        QTest::keyClick(edit, s.key);
        EXPECT_EQ(edit->text(), QString::fromLatin1(s.text));
    }
    ASSERT_EQ(f.view.acceptText(), 1);
    EXPECT_EQ(f.view.store().getItemNumber(1, QStringLiteral("cs")), 0);
    EXPECT_EQ(f.view.getRow(), 1);  // Up and Down spun the value, they did not move the row
}

namespace {

// A field of each edit style, standing at an entry with neighbours on both sides, where a
// drop-down that took a key or the wheel would move to one of them. The drop-down view's entries
// begin with letters, by which a drop-down chooses when it is given one.
struct StyleCase {
    const char *style, *view, *column;
    QVariant value;
};
const StyleCase kEveryEditStyle[] = {
    {"a drop-down list", "view_edit", "lx", QStringLiteral("2")},
    {"a drop-down view", "d_sfsj", "zyks", QStringLiteral("b外科")},
    {"a check box", "view_edit", "yx", QStringLiteral("Y")},
    {"radio buttons", "t_paint", "kind", QStringLiteral("W")},
    {"a spin", "view_edit", "cs", 1},
    {"an amount", "view_edit", "je", 12.5},
    {"a text", "view_edit", "xm", QStringLiteral("内科")},
};

// The case's field at its value, stored as read, with its editor focused in the active window;
// that value.
QVariant standAt(EditFixture &f, const StyleCase &c)
{
    const QString column = QString::fromLatin1(c.column);
    if (DataStore *child = f.view.store().child(QStringLiteral("zyks")))
        EXPECT_EQ(child->importText(QStringLiteral("a内科\r\nb外科\r\ns儿科\r\nx眼科\r\n")), 4);
    f.view.store().setItem(1, column, c.value);
    f.view.store().resetUpdate();
    // Keys go to the focus widget of the active window: the field, or the button of a group in it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f.view));
    EXPECT_NE(f.focusOn(column), nullptr);
    EXPECT_TRUE(QApplication::focusWidget() && f.view.isAncestorOf(QApplication::focusWidget()));
    return f.view.store().getItem(1, column);
}

// What reaches the view itself of the keys given to its field.
struct ViewKeys : QObject {
    QList<int> keys;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent *>(e)->key();
        return false;
    }
};

} // namespace

// The wheel turned over a field, up and down, changes nothing in it, whatever its edit style and
// whether it has the focus or another control of the window has: the turn is not taken there but
// left to what holds the view, which scrolls.
TEST(ViewEditing, TheWheelOverAFieldLeavesItsValue)
{
    for (const StyleCase &c : kEveryEditStyle) {
        for (const bool focused : {true, false}) {
            const QString column = QString::fromLatin1(c.column);
            SCOPED_TRACE(std::string(c.style) + (focused ? ", focused" : ", the focus elsewhere"));
            EditFixture f(QString::fromLatin1(c.view));
            QLineEdit elsewhere(f.view.window());
            const QVariant before = standAt(f, c);
            QWidget *editor = f.view.editor();
            ASSERT_NE(editor, nullptr);
            if (!focused)
                elsewhere.setFocus();
            int edits = 0;
            f.view.editChanged = [&](long, int, const QString &) { ++edits; };
            // The field and its parts, not a drop-down's list (a window of its own, and scrolled
            // by the wheel once opened).
            QList<QWidget *> under{editor};
            for (QWidget *w : editor->findChildren<QWidget *>())
                if (w->window() == editor->window())
                    under << w;
            for (QWidget *w : under) {
                for (const int notches : {-1, 1, 1, -1}) {
                    const QPointF at = QRectF(w->rect()).center();
                    QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                                      Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(w, &wheel);
                    EXPECT_FALSE(wheel.isAccepted()) << "taken by " << w->metaObject()->className();
                }
            }
            EXPECT_EQ(edits, 0);
            ASSERT_EQ(f.view.acceptText(), 1);
            EXPECT_EQ(f.view.store().getItem(1, column), before);
            EXPECT_EQ(f.view.store().modifiedCount(), 0);
        }
    }
}

// PageDown, PageUp, End and Home, alone and held with Ctrl or Shift, in a field of each edit
// style change nothing in it: a closed drop-down leaves them as a text leaves PageUp and PageDown,
// and PageUp and PageDown reach the view from every field, to page it or what holds it.
TEST(ViewEditing, KeysThatPageOrGoToAnEndLeaveEveryFieldsValue)
{
    const Qt::Key keys[] = {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home};
    for (const StyleCase &c : kEveryEditStyle) {
        for (const Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
                                                 Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            SCOPED_TRACE(std::string(c.style) + (held ? ", held with a modifier" : ""));
            ScriptedResponder responder;
            EditFixture f(QString::fromLatin1(c.view));
            const QVariant before = standAt(f, c);
            int edits = 0;
            f.view.editChanged = [&](long, int, const QString &) { ++edits; };
            ViewKeys reached;
            f.view.installEventFilter(&reached);
            for (const Qt::Key key : keys)
                QTest::keyClick(QApplication::focusWidget(), key, held);
            EXPECT_EQ(edits, 0);
            ASSERT_EQ(f.view.acceptText(), 1);
            EXPECT_EQ(f.view.store().getItem(1, QString::fromLatin1(c.column)), before);
            EXPECT_EQ(f.view.store().modifiedCount(), 0);
            EXPECT_TRUE(reached.keys.contains(Qt::Key_PageDown) && reached.keys.contains(Qt::Key_PageUp))
                << "the view was not given PageUp and PageDown";
            EXPECT_TRUE(responder.boxes().isEmpty());
        }
    }
}

// With its list open, a drop-down's list moves by PageDown and Home as a list does, and the
// entry chosen there is the field's value.
TEST(ViewEditing, AnOpenedListMovesByTheKeysThatPage)
{
    for (const StyleCase &c : kEveryEditStyle) {
        if (std::string(c.style).find("drop-down") == std::string::npos)
            continue;
        SCOPED_TRACE(c.style);
        EditFixture f(QString::fromLatin1(c.view));
        standAt(f, c);
        auto *combo = qobject_cast<QComboBox *>(f.view.editor());
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
        QTest::keyClick(combo->view(), Qt::Key_PageDown);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        EXPECT_FALSE(combo->view()->isVisible());
        EXPECT_EQ(combo->currentIndex(), combo->count() - 1);
        combo->showPopup();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window()));
        QTest::keyClick(combo->view(), Qt::Key_Home);
        QTest::keyClick(combo->view(), Qt::Key_Return);
        EXPECT_EQ(combo->currentIndex(), 0);
        ASSERT_EQ(f.view.acceptText(), 1);
        EXPECT_EQ(generalText(f.view.store().getItem(1, QString::fromLatin1(c.column))),
                  generalText(combo->itemData(0)));
    }
}

// A command's key that no command takes (Alt or the logo key with a letter or a digit, Ctrl with
// a letter no field uses) in a field of each edit style types nothing and chooses nothing.
TEST(ViewEditing, ACommandsKeyTypesNothingAndChoosesNothing)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers held;
    } chords[] = {{Qt::Key_S, Qt::AltModifier}, {Qt::Key_B, Qt::AltModifier}, {Qt::Key_X, Qt::AltModifier},
                  {Qt::Key_1, Qt::AltModifier}, {Qt::Key_S, Qt::MetaModifier}, {Qt::Key_B, Qt::ControlModifier}};
    for (const StyleCase &c : kEveryEditStyle) {
        SCOPED_TRACE(c.style);
        ScriptedResponder responder;
        EditFixture f(QString::fromLatin1(c.view));
        const QVariant before = standAt(f, c);
        int edits = 0;
        f.view.editChanged = [&](long, int, const QString &) { ++edits; };
        for (const auto &chord : chords)
            QTest::keyClick(QApplication::focusWidget(), chord.key, chord.held);
        EXPECT_EQ(edits, 0);
        ASSERT_EQ(f.view.acceptText(), 1);
        EXPECT_EQ(f.view.store().getItem(1, QString::fromLatin1(c.column)), before);
        EXPECT_TRUE(responder.boxes().isEmpty());
    }
}

TEST(ViewEditing, ItemChangedAndItemErrorDecideWhatHappensToARefusedValue)
{
    struct Case {
        const char *name;
        int changed;            // itemChanged's answer
        int error;              // itemError's answer (-1: not raised)
        int accept;             // acceptText's result
        const char *stored;     // xm afterwards
        int boxes;              // default messages shown
    } cases[] = {
        {"accepted", 0, -1, 1, "新值", 0},
        {"rejected with the default message", 1, 0, -1, "旧值", 1},
        {"rejected quietly", 1, 1, -1, "旧值", 0},
        {"accepted by itemerror", 1, 2, 1, "新值", 0},
        {"rejected and moved on", 1, 3, 1, "旧值", 0},
        {"rejected silently by itemchanged", 2, -1, -1, "旧值", 0},
    };
    for (const Case &c : cases) {
        ScriptedResponder responder;
        EditFixture f(QStringLiteral("d_sfsj"));
        f.view.store().setItem(1, QStringLiteral("xm"), QStringLiteral("旧值"));
        int errors = 0;
        f.view.itemChanged = [&](long, int, const QString &) { return c.changed; };
        f.view.itemError = [&](long, int, const QString &) {
            ++errors;
            return c.error;
        };
        auto *edit = qobject_cast<QLineEdit *>(f.focusOn(QStringLiteral("xm")));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        typeText(edit, QStringLiteral("新值"));
        EXPECT_EQ(f.view.acceptText(), c.accept) << c.name;
        EXPECT_EQ(f.view.store().getItemString(1, QStringLiteral("xm")), QString::fromUtf8(c.stored)) << c.name;
        EXPECT_EQ(errors, c.error >= 0 ? 1 : 0) << c.name;
        EXPECT_EQ(responder.boxes().size(), c.boxes) << c.name;
        // A refused value keeps the focus on the item.
        QTest::keyClick(f.view.editor(), Qt::Key_Tab);
        EXPECT_EQ(f.view.getColumnName(), c.accept == 1 ? QStringLiteral("lx") : QStringLiteral("xm")) << c.name;
    }
}

TEST(ViewEditing, ItemErrorCanShowItsOwnMessageThroughTheDialogService)
{
    ScriptedResponder responder;
    EditFixture f(QStringLiteral("d_sfsj"));
    f.view.itemChanged = [](long, int, const QString &text) { return text.size() < 2 ? 1 : 0; };
    f.view.itemError = [](long, int, const QString &text) {
        platform::ui::messageBox(QStringLiteral("提示"), QStringLiteral("姓名“%1”太短").arg(text));
        return 1;
    };
    auto *edit = qobject_cast<QLineEdit *>(f.focusOn(QStringLiteral("xm")));
    ASSERT_NE(edit, nullptr);
    typeText(edit, QStringLiteral("张"));
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("姓名“张”太短"));
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("xm"));
    EXPECT_TRUE(f.view.store().getItem(1, QStringLiteral("xm")).isNull());
}

TEST(ViewEditing, LettersInANumberColumnRaiseItemErrorWithoutItemChanged)
{
    // A number column with a display format only: the typing is free, the text judged on leaving.
    ScriptedResponder responder;
    EditFixture f(QStringLiteral("d_editsfxm"));
    bool changedRaised = false;
    f.view.itemChanged = [&](long, int, const QString &) {
        changedRaised = true;
        return 0;
    };
    auto *edit = qobject_cast<QLineEdit *>(f.focusOn(QStringLiteral("mrje")));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12a"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(changedRaised);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("“12a”不是Mrje的有效值！"));
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("mrje"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("1,234.5"));
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(changedRaised);
    EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, QStringLiteral("mrje")), 1234.5);
}

TEST(ViewEditing, ANumericEditFormatTakesWhileTypingOnlyWhatItCouldShow)
{
    // ybje and grje: "##,###,##0.00", eight integer places and two decimals. A key the format
    // refuses makes the text another figure, which leaving the field refuses with a message. A
    // date edit format leaves the typing free (its text is judged on leaving).
    enum Outcome { Taken, Refused, NotLeft };
    struct Case {
        const char *column;
        const char *typed;
        const char *shown;  // the editor's text after the typing
        Outcome outcome;
        double value = 0;   // stored on leaving, when taken
    };
    const Case cases[] = {
        {"ybje", "12a", "12", Refused},
        {"ybje", "-5", "5", Refused},
        {"ybje", "123456789", "12345678", Refused},
        {"ybje", "1.239", "1.23", Refused},
        {"ybje", "12345678.99", "12345678.99", Taken, 12345678.99},
        {"ybje", "1,234.5", "1,234.5", Taken, 1234.5},
        {"grje", ".5", ".5", Taken, 0.5},
        {"zyrq", "2024/5/1x", "2024/5/1x", NotLeft},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " / " + c.typed);
        ScriptedResponder responder;
        EditFixture f(QStringLiteral("d_sfsj"));
        const QString column = QString::fromLatin1(c.column);
        auto *edit = qobject_cast<QLineEdit *>(f.focusOn(column));
        ASSERT_NE(edit, nullptr);
        const QVariant before = f.view.store().getItem(1, column);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
        if (c.outcome == NotLeft)
            continue;
        EXPECT_EQ(responder.beeps() > 0, c.outcome == Refused);
        if (c.outcome == Refused) {
            EXPECT_EQ(f.view.acceptText(), -1);
            EXPECT_EQ(f.view.store().getItem(1, column), before);
            EXPECT_EQ(responder.boxes().size(), 1);
            continue;
        }
        ASSERT_EQ(f.view.acceptText(), 1);
        EXPECT_DOUBLE_EQ(f.view.store().getItemNumber(1, column), c.value);
        EXPECT_TRUE(responder.boxes().isEmpty());
    }
}

TEST(ViewEditing, TextGbkCannotHoldIsRefusedNamingTheFieldAndTheCharacter)
{
    // Stored or printed, such a character would come out as "?": it never reaches the store, the
    // window's item events never see it, and the entry stays in the field to be corrected.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    enum Leave { ByTab, ByClick };
    struct Case {
        const char *name;
        QString column, typed;
        QHash<QString, QString> captions;  // the window's
        Leave leave;
        QString message;  // empty: taken
    };
    const Case cases[] = {
        {"an emoji first, shown whole; no label, so the column's name", QStringLiteral("xm"), emoji + QStringLiteral("한국ع"), {},
         ByTab, QStringLiteral("您输入的xm含有系统不支持的字符“") + emoji + QStringLiteral("”，请重新输入！")},
        {"Korean after Chinese, under the window's caption", QStringLiteral("xm"), QStringLiteral("张한"),
         {{QStringLiteral("xm"), QStringLiteral("姓名")}}, ByClick, QStringLiteral("您输入的姓名含有系统不支持的字符“한”，请重新输入！")},
        {"a password names no character; its label without the colon", QStringLiteral("mm"), QStringLiteral("ab") + emoji, {},
         ByClick, QStringLiteral("您输入的口令含有系统不支持的字符，请重新输入！")},
        {"the window's caption before the label", QStringLiteral("mm"), QStringLiteral("ع"),
         {{QStringLiteral("mm"), QStringLiteral("密码")}}, ByClick, QStringLiteral("您输入的密码含有系统不支持的字符，请重新输入！")},
        {"the euro sign, which GBK holds", QStringLiteral("xm"), QStringLiteral("€张"), {}, ByTab, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder responder;
        EditFixture f(QStringLiteral("view_edit"));
        f.view.setColumnCaptions(c.captions);
        f.view.store().setItem(1, c.column, QStringLiteral("旧值"));
        int events = 0;
        const auto count = [&](long, int, const QString &) {
            ++events;
            return 0;
        };
        f.view.itemChanged = count;
        f.view.itemError = count;
        auto *edit = qobject_cast<QLineEdit *>(f.focusOn(c.column));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QInputMethodEvent commit;  // the whole text at once, as an input method or a paste gives it
        commit.setCommitString(c.typed);
        QApplication::sendEvent(edit, &commit);
        const QString elsewhere = c.column == QLatin1String("xm") ? QStringLiteral("lx") : QStringLiteral("xm");
        if (c.leave == ByTab)
            QTest::keyClick(edit, Qt::Key_Tab);
        else
            QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, f.view.objectRect(elsewhere, 1).center());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(responder.boxes().isEmpty());
            EXPECT_EQ(events, 1);
            EXPECT_EQ(f.view.store().getItemString(1, c.column), c.typed);
            EXPECT_EQ(f.view.getColumnName(), elsewhere);
            continue;
        }
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示"));
        EXPECT_EQ(responder.boxes()[0].text, c.message);
        EXPECT_EQ(events, 0);
        EXPECT_EQ(f.view.store().getItemString(1, c.column), QStringLiteral("旧值"));
        EXPECT_EQ(f.view.getColumnName(), c.column);
        EXPECT_EQ(f.view.editor(), edit);
        EXPECT_EQ(edit->text(), c.typed);
        EXPECT_EQ(f.view.focusWidget(), edit);  // the window need not be active for this
        // Asked again, the field refuses again; the store's own accept says so too.
        EXPECT_EQ(f.view.store().acceptText(), -1);
        EXPECT_EQ(responder.boxes().size(), 2);
    }
}

TEST(ViewEditing, RowFocusChangingMayKeepTheRow)
{
    EditFixture f(QStringLiteral("t_grid_edit"), 3);
    ASSERT_EQ(f.view.getRow(), 1);
    long refusedAt = 0;
    QList<long> changed;
    f.view.rowFocusChanging = [&](long, long next) { return next == refusedAt ? 1 : 0; };
    f.view.rowFocusChanged = [&](long row) { changed << row; };
    QTest::keyClick(f.view.editor(), Qt::Key_Down);
    EXPECT_EQ(f.view.getRow(), 2);
    refusedAt = 3;
    QTest::keyClick(f.view.editor(), Qt::Key_Down);
    EXPECT_EQ(f.view.getRow(), 2);
    EXPECT_EQ(changed, QList<long>({2}));
}

TEST(ViewEditing, ClicksReportTheObjectAndRowUnderThePointer)
{
    EditFixture f(QStringLiteral("t_grid_edit"), 3);
    long clickedRow = -1;
    QString clickedObject;
    f.view.clicked = [&](int, int, long row, const QString &object) {
        clickedRow = row;
        clickedObject = object;
        return 0;
    };
    const QRect r = f.view.objectRect(QStringLiteral("dz"), 3);
    ASSERT_FALSE(r.isEmpty());
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(clickedRow, 3);
    EXPECT_EQ(clickedObject, QStringLiteral("dz"));
    EXPECT_EQ(f.view.getRow(), 3);
    EXPECT_EQ(f.view.getColumnName(), QStringLiteral("dz"));
    const QRect header = f.view.objectRect(QStringLiteral("dz_t"), 0);
    QTest::mouseClick(f.view.viewport(), Qt::LeftButton, {}, header.center());
    EXPECT_EQ(clickedRow, 0);
    EXPECT_EQ(clickedObject, QStringLiteral("dz_t"));
}

// A value drawn cut with its mark reads whole where the mouse rests on it, and so does one drawn
// as a paper cuts it; one that shows whole, narrowed or not, brings up nothing.
TEST(ViewEditing, AValueDrawnCutShowsWholeAsItsTooltip)
{
    const struct {
        const char *what;
        const char *column;
        QVariant value;
        QString tip;
    } cases[] = {
        {"a name too wide to narrow", "xylx", QStringLiteral("中西医结合专科医院"), QStringLiteral("中西医结合专科医院")},
        {"a number shown as #", "xsw", 123456789, QStringLiteral("123456789")},
        {"a name narrowed to fit", "xylx", QStringLiteral("社区卫生服务中心"), {}},
        {"a name that fits", "xylx", QStringLiteral("卫生院"), {}},
        {"a name drawn as the paper cuts it", "dz", QStringLiteral("青石县青石镇东关新村"), QStringLiteral("青石县青石镇东关新村")},
        {"a name the paper prints whole", "dz", QStringLiteral("青石镇东关"), {}},
    };
    EditFixture f(QStringLiteral("t_grid_edit"), int(std::size(cases)));
    // This paper prints six characters of dz, then its mark.
    f.view.printedText = [](const QString &object, long, const QString &value) {
        if (object != QLatin1String("dz"))
            return QString();
        return value.size() > 6 ? value.left(6) + QChar(0x2026) : value;
    };
    for (long row = 1; const auto &c : cases)
        f.view.store().setItem(row++, QString::fromLatin1(c.column), c.value);
    for (long row = 1; const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toolTipAt(&f.view, QString::fromLatin1(c.column), row++), c.tip);
    }
    EXPECT_EQ(toolTipAt(&f.view, QStringLiteral("xylx_t"), 0), QString());
}

TEST(ViewEditing, PropertyChangesShowAtOnce)
{
    EditFixture f(QStringLiteral("d_sfsj"));
    ASSERT_NE(f.view.editor(), nullptr);
    ASSERT_EQ(f.view.store().modify(QStringLiteral("xm.Edit.DisplayOnly=yes")), QString());
    EXPECT_EQ(f.view.editor(), nullptr);  // the current item is no longer editable
    ASSERT_EQ(f.view.store().modify(QStringLiteral("xm.Edit.DisplayOnly=no xm.X=600")), QString());
    ASSERT_NE(f.view.editor(), nullptr);
    EXPECT_EQ(f.view.editor()->geometry(), f.view.objectRect(QStringLiteral("xm"), 1));
    EXPECT_EQ(f.view.objectRect(QStringLiteral("xm"), 1).x(), platform::ui::unitsToPixelsX(600));
}

// --- the view among the window's controls --------------------------------------------------------

// A window of three controls in tab order: a line edit, the receipt form, a button.
struct WindowFixture {
    FixedLayoutDpi dpi{96, 96};
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    DataView *view = new DataView(&window);
    QPushButton *after = new QPushButton(QStringLiteral("打印"), &window);
    int lost = 0;

    WindowFixture()
    {
        addViewSearchPath(fixtures);
        EXPECT_EQ(view->setDataObject(QStringLiteral("d_sfsj")), 1);
        view->store().insertRow(0);
        view->store().setItem(1, QStringLiteral("xm"), QStringLiteral("张三"));
        view->store().setItem(1, QStringLiteral("grje"), 12.5);
        view->loseFocus = [this] { ++lost; };
        before->setGeometry(0, 0, 200, 24);
        view->setGeometry(0, 30, 900, 600);
        after->setGeometry(0, 640, 100, 30);
        QWidget::setTabOrder(before, view);
        QWidget::setTabOrder(view, after);
        window.resize(920, 700);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    QLineEdit *edit() const { return qobject_cast<QLineEdit *>(view->editor()); }
};

TEST(ViewFocus, TabComesInAtTheFirstOrLastFieldAndLeavesForTheNextControl)
{
    WindowFixture f;
    f.before->setFocus();
    QTest::keyClick(f.before, Qt::Key_Tab);
    ASSERT_EQ(f.view->getColumnName(), QStringLiteral("xm"));
    ASSERT_NE(f.edit(), nullptr);
    EXPECT_EQ(f.focused(), f.edit());
    EXPECT_EQ(f.edit()->selectedText(), QStringLiteral("张三"));  // typing replaces it
    QTest::keyClick(f.focused(), Qt::Key_Backtab);
    EXPECT_EQ(f.focused(), f.before);
    EXPECT_EQ(f.lost, 1);

    // In from the button by Shift+Tab: the last field in tab order, then out again by Tab.
    f.after->setFocus();
    QTest::keyClick(f.after, Qt::Key_Backtab);
    EXPECT_EQ(f.view->getColumnName(), QStringLiteral("grje"));
    ASSERT_NE(f.edit(), nullptr);
    EXPECT_EQ(f.focused(), f.edit());
    EXPECT_EQ(f.edit()->selectedText(), QStringLiteral("12.50"));
    QTest::keyClicks(f.focused(), QStringLiteral("30"));
    QTest::keyClick(f.focused(), Qt::Key_Tab);
    EXPECT_EQ(f.focused(), f.after);
    EXPECT_EQ(f.view->store().getItemNumber(1, QStringLiteral("grje")), 30.0);  // accepted on the way out

    // A value refused on the way out keeps the focus in its field.
    f.view->itemChanged = [](long, int, const QString &) { return 1; };
    f.view->itemError = [](long, int, const QString &) { return 1; };
    QTest::keyClick(f.after, Qt::Key_Backtab);
    QTest::keyClicks(f.focused(), QStringLiteral("7"));
    QTest::keyClick(f.focused(), Qt::Key_Tab);
    EXPECT_EQ(f.focused(), f.edit());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("7")) << "the refused text stays for the correction";
    EXPECT_EQ(f.view->store().getItemNumber(1, QStringLiteral("grje")), 30.0);
}

// However the field is left, a text refused on the way out leaves the focus in it with its
// text selected, so that the correction typed next replaces it; the press that was taking the
// focus elsewhere is spent (a button pressed runs nothing). Presses go in through the window, as
// the display's own presses do, before the focus moves for them.
TEST(ViewFocus, ARefusedTextKeepsTheFocusInItsFieldWhicheverWayItIsLeft)
{
    struct Route {
        const char *name;
        std::function<void(WindowFixture &)> leave;
    };
    const auto key = [](Qt::Key k) { return [k](WindowFixture &f) { QTest::keyClick(f.focused(), k); }; };
    const auto press = [](auto target) {
        return [target](WindowFixture &f) {
            QWidget *w = target(f);
            QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, w->mapTo(&f.window, w->rect().center()));
        };
    };
    const QList<Route> routes{
        {"Tab", key(Qt::Key_Tab)},
        {"Shift+Tab", key(Qt::Key_Backtab)},
        {"Return", key(Qt::Key_Return)},
        {"a click on a button", press([](WindowFixture &f) -> QWidget * { return f.after; })},
        {"a click into another control", press([](WindowFixture &f) -> QWidget * { return f.before; })},
        {"a click into another field",
         [](WindowFixture &f) {
             const QPoint at = f.view->viewport()->mapTo(&f.window, f.view->objectRect(QStringLiteral("xm"), 1).center());
             QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, at);
         }},
    };
    for (const Route &r : routes) {
        for (const bool byKey : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (byKey ? ", a key refused" : ", the value refused"));
            ScriptedResponder responder;
            WindowFixture f;
            f.view->loseFocus = [&f] { f.view->acceptText(); };
            int clicked = 0;
            QObject::connect(f.after, &QPushButton::clicked, [&clicked] { ++clicked; });
            // A key the mask refuses, or a figure the window's item-changed handler refuses.
            if (!byKey)
                f.view->itemChanged = [](long, int, const QString &t) { return t == QLatin1String("7") ? 1 : 0; };
            f.view->store().setItem(1, QStringLiteral("yjje"), 50.0);
            f.view->setFocus();
            ASSERT_EQ(f.view->setColumn(QStringLiteral("yjje")), 1);
            ASSERT_EQ(f.focused(), f.edit());
            f.edit()->selectAll();
            QTest::keyClicks(f.edit(), QLatin1String(byKey ? "1234567" : "7"));
            r.leave(f);
            EXPECT_EQ(responder.boxes().size(), 1);
            EXPECT_EQ(f.view->getColumnName(), QStringLiteral("yjje"));
            ASSERT_EQ(f.focused(), f.edit());
            EXPECT_EQ(f.edit()->selectedText(), f.edit()->text());
            EXPECT_EQ(clicked, 0);
            QTest::keyClicks(f.focused(), QStringLiteral("20"));
            QTest::keyClick(f.focused(), Qt::Key_Tab);
            EXPECT_DOUBLE_EQ(f.view->store().getItemNumber(1, QStringLiteral("yjje")), 20.0);
            EXPECT_EQ(f.view->store().getItemString(1, QStringLiteral("xm")), QStringLiteral("张三"));
            EXPECT_EQ(f.before->text(), QString());
            EXPECT_EQ(responder.boxes().size(), 1);
        }
    }
}

TEST(ViewFocus, FocusGivenToTheViewReachesAFieldReadyToType)
{
    WindowFixture f;
    ASSERT_EQ(f.view->setColumn(QStringLiteral("yjje")), 1);
    f.after->setFocus();
    f.view->setFocus();
    ASSERT_NE(f.edit(), nullptr);
    EXPECT_EQ(f.focused(), f.edit());
    QTest::keyClicks(f.focused(), QStringLiteral("88"));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("88"));
    // Onto an item that takes no typing, the focus goes on to the first one that does.
    ASSERT_EQ(f.view->store().modify(QStringLiteral("xm.Edit.DisplayOnly=yes")), QString());
    f.after->setFocus();
    ASSERT_EQ(f.view->setColumn(QStringLiteral("xm")), 1);
    f.view->setFocus();
    EXPECT_EQ(f.view->getColumnName(), QStringLiteral("lx"));
    EXPECT_EQ(f.focused(), f.view->editor());
}

TEST(ViewFocus, AClickIntoAnotherFieldSelectsItsTextAndAClickInsideTheFieldPlacesTheCaret)
{
    WindowFixture f;
    f.view->store().setItem(1, QStringLiteral("yjje"), 150.0);
    ASSERT_EQ(f.view->setColumn(QStringLiteral("xm")), 1);
    f.view->setFocus();
    const QRect box = f.view->objectRect(QStringLiteral("yjje"), 1);
    QTest::mouseClick(f.view->viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(f.view->getColumnName(), QStringLiteral("yjje"));
    EXPECT_EQ(f.edit()->selectedText(), QStringLiteral("150.00"));
    QTest::keyClicks(f.focused(), QStringLiteral("200"));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("200"));
    // A click into the editor that has the focus places the caret and selects nothing.
    QTest::mouseClick(f.edit(), Qt::LeftButton, {}, QPoint(2, f.edit()->height() / 2));
    EXPECT_FALSE(f.edit()->hasSelectedText());
    // Coming back to it by a click from another control selects it again.
    f.before->setFocus();
    QTest::mouseClick(f.edit(), Qt::LeftButton, {}, QPoint(2, f.edit()->height() / 2));
    EXPECT_EQ(f.focused(), f.edit());
    EXPECT_EQ(f.edit()->selectedText(), QStringLiteral("200"));
}

// A frame around a sheet: a menu bar with one command, a toolbar button that takes no focus, and
// the receipt form on a sheet of the frame's area.
struct FrameFixture {
    FixedLayoutDpi dpi{96, 96};
    QMainWindow frame;
    QMenu *menu = frame.menuBar()->addMenu(QStringLiteral("收据(&S)"));
    QAction *command = menu->addAction(QStringLiteral("收据管理(&M)"));
    QPushButton *toolbar = new QPushButton(QStringLiteral("查询打印"));
    QMdiArea *area = new QMdiArea;
    DataView *view = new DataView;
    int ran = 0;

    FrameFixture()
    {
        addViewSearchPath(fixtures);
        EXPECT_EQ(view->setDataObject(QStringLiteral("d_sfsj")), 1);
        view->store().insertRow(0);
        view->store().setItem(1, QStringLiteral("yjje"), 50.0);
        view->loseFocus = [this] { view->acceptText(); };
        command->setShortcut(QKeySequence(Qt::Key_F1));
        command->setShortcutContext(Qt::WindowShortcut);
        frame.addAction(command);
        toolbar->setFocusPolicy(Qt::NoFocus);
        QObject::connect(toolbar, &QPushButton::clicked, [this] { ++ran; });
        QObject::connect(command, &QAction::triggered, [this] { ++ran; });
        auto *client = new QWidget;
        toolbar->setParent(client);
        toolbar->setGeometry(0, 0, 100, 30);
        area->setParent(client);
        area->setGeometry(0, 40, 940, 660);
        frame.setCentralWidget(client);
        QMdiSubWindow *sheet = area->addSubWindow(view);
        sheet->resize(920, 640);
        sheet->show();
        frame.resize(960, 760);
        frame.show();
        frame.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
    }
    void press(QWidget *w, const QPoint &at) const
    {
        QTest::mouseClick(frame.windowHandle(), Qt::LeftButton, {}, w->mapTo(&frame, at));
    }
    QLineEdit *edit() const { return qobject_cast<QLineEdit *>(view->editor()); }
};

// A command of the frame chosen by a press on its menu bar or on its toolbar, or by its key or the
// menu's, while the field's text is refused meets the refusal as a press into another field does:
// the press or the key is spent (no menu opens, no command runs) and the focus is back in the
// field. With nothing refused the same press or key goes on.
TEST(ViewFocus, APressOnTheFramesMenuBarOrToolbarLeavesTheFieldFirst)
{
    const struct {
        const char *name;
        std::function<void(FrameFixture &)> press;
    } routes[] = {
        {"the menu bar",
         [](FrameFixture &f) {
             QMenuBar *bar = f.frame.menuBar();
             f.press(bar, bar->actionGeometry(f.menu->menuAction()).center());
         }},
        {"a toolbar button", [](FrameFixture &f) { f.press(f.toolbar, f.toolbar->rect().center()); }},
        {"the command's key", [](FrameFixture &f) { QTest::keyClick(f.edit(), Qt::Key_F1); }},
        {"the menu's key", [](FrameFixture &f) { QTest::keyClick(f.edit(), Qt::Key_S, Qt::AltModifier); }},
    };
    for (const auto &r : routes) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(std::string(r.name) + (refused ? ", a key refused" : ", nothing refused"));
            ScriptedResponder responder;
            FrameFixture f;
            f.view->setFocus();
            ASSERT_EQ(f.view->setColumn(QStringLiteral("yjje")), 1);
            ASSERT_EQ(QApplication::focusWidget(), f.edit());
            f.edit()->selectAll();
            QTest::keyClicks(f.edit(), QLatin1String(refused ? "1234567" : "20"));
            r.press(f);
            QWidget *popup = QApplication::activePopupWidget();
            if (popup)
                popup->close();
            if (!refused) {
                EXPECT_TRUE(responder.boxes().isEmpty());
                EXPECT_DOUBLE_EQ(f.view->store().getItemNumber(1, QStringLiteral("yjje")), 20.0);
                EXPECT_TRUE(popup || f.ran == 1) << "the press went nowhere";
                continue;
            }
            EXPECT_EQ(responder.boxes().size(), 1);
            EXPECT_EQ(popup, nullptr) << "a menu opened";
            EXPECT_EQ(f.ran, 0);
            ASSERT_EQ(QApplication::focusWidget(), f.edit());
            EXPECT_EQ(f.edit()->selectedText(), f.edit()->text());
            QTest::keyClicks(f.edit(), QStringLiteral("20"));
            QTest::keyClick(f.edit(), Qt::Key_Tab);
            EXPECT_DOUBLE_EQ(f.view->store().getItemNumber(1, QStringLiteral("yjje")), 20.0);
            EXPECT_EQ(responder.boxes().size(), 1);
        }
    }
}

// A command's key that neither the field nor any command takes (a window without that command,
// such as the settings windows' forms, which have no menu) meets a refused figure first, as a
// command's key does on the frame: the refusal is told once, the focus stays in the field with the
// text selected for the correction, which is then taken. With nothing refused the figure is given
// up and stays, and nothing is told. A key the field uses itself (Ctrl+Left) is no command's.
TEST(ViewFocus, ACommandsKeyThatNothingTakesMeetsARefusedFigureFirst)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers held;
    } keys[] = {
        {"Alt+F", Qt::Key_F, Qt::AltModifier},   {"Alt+S", Qt::Key_S, Qt::AltModifier},
        {"the logo key with X", Qt::Key_X, Qt::MetaModifier}, {"Ctrl+B", Qt::Key_B, Qt::ControlModifier},
        {"F1", Qt::Key_F1, Qt::NoModifier},
    };
    for (const auto &k : keys) {
        for (const bool refused : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (refused ? ", a key refused" : ", nothing refused"));
            ScriptedResponder responder;
            WindowFixture f;
            f.view->store().setItem(1, QStringLiteral("yjje"), 50.0);
            f.view->setFocus();
            ASSERT_EQ(f.view->setColumn(QStringLiteral("yjje")), 1);
            ASSERT_EQ(f.focused(), f.edit());
            f.edit()->selectAll();
            QTest::keyClicks(f.edit(), QLatin1String(refused ? "12.345" : "12.34"));
            QTest::keyClick(f.edit(), Qt::Key_Left, Qt::ControlModifier);
            EXPECT_TRUE(responder.boxes().isEmpty()) << "a key the field uses met the refusal";
            QTest::keyClick(f.edit(), k.key, k.held);
            ASSERT_EQ(f.focused(), f.edit());
            if (!refused) {
                EXPECT_TRUE(responder.boxes().isEmpty());
                EXPECT_DOUBLE_EQ(f.view->store().getItemNumber(1, QStringLiteral("yjje")), 12.34);
                continue;
            }
            EXPECT_EQ(responder.boxes().size(), 1);
            EXPECT_DOUBLE_EQ(f.view->store().getItemNumber(1, QStringLiteral("yjje")), 50.0);
            EXPECT_EQ(f.edit()->selectedText(), f.edit()->text());
            QTest::keyClicks(f.edit(), QStringLiteral("20"));
            QTest::keyClick(f.edit(), Qt::Key_Tab);
            EXPECT_DOUBLE_EQ(f.view->store().getItemNumber(1, QStringLiteral("yjje")), 20.0);
            EXPECT_EQ(responder.boxes().size(), 1);
        }
    }
}

TEST(ViewFocus, LoseFocusComesWhenTheFocusLeavesForAnotherControlButNotForTheViewsOwnList)
{
    WindowFixture f;
    f.view->setFocus();
    ASSERT_EQ(f.view->setColumn(QStringLiteral("lx")), 1);
    auto *combo = qobject_cast<QComboBox *>(f.view->editor());
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    combo->hidePopup();
    ASSERT_EQ(f.view->setColumn(QStringLiteral("xm")), 1);  // a move inside the view
    EXPECT_EQ(f.lost, 0);
    QTest::mouseClick(f.after, Qt::LeftButton);
    EXPECT_EQ(f.lost, 1);
    f.view->setFocus();
    f.before->setFocus();
    EXPECT_EQ(f.lost, 2);
}

// --- many rows ---------------------------------------------------------------------------------

TEST(ViewScrolling, AMillionRowGridScrolledToTheEndShowsTheLastRows)
{
    FixedLayoutDpi dpi(96, 96);
    DataView view;
    ASSERT_EQ(view.setDataObject(QStringLiteral("d_retrieveks")), 1);
    QString text;
    text.reserve(1000000 * 12);
    for (int i = 1; i <= 1000000; ++i)
        text += QStringLiteral("k%1\t1\t0.5\t\r\n").arg(i);
    ASSERT_EQ(view.store().importText(text), 1000000);
    view.resize(600, 400);
    view.show();
    EXPECT_EQ(view.firstVisibleRow(), 1);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_EQ(view.lastVisibleRow(), 1000000);
    const QRect last = view.objectRect(QStringLiteral("ks"), 1000000);
    ASSERT_FALSE(last.isEmpty());
    EXPECT_TRUE(view.viewport()->rect().contains(last));
    EXPECT_TRUE(view.objectRect(QStringLiteral("ks"), 1).isEmpty());
    // The screen paints without visiting the rows above.
    QImage image(view.viewport()->size(), QImage::Format_ARGB32);
    view.viewport()->render(&image);
    view.scrollToRow(500000);
    EXPECT_LE(view.firstVisibleRow(), 500000);
    EXPECT_GE(view.lastVisibleRow(), 500000);
}

// A grid that fits its columns to its values measures them when its rows change; a run of many
// changes in one go (a window filling a list cell by cell) is measured once it is over. Line
// counts are right at once, and after the run the widths, the scroll range and the editor's place
// are those a view opened on the finished rows has, whether the run widened a column or narrowed
// it again.
TEST(ViewScrolling, AFittedGridChangedCellByCellEndsWithTheWidthsOfItsRows)
{
    FixedLayoutDpi dpi(96, 96);
    addViewSearchPath(fixtures);
    DataView view;
    ASSERT_EQ(view.setDataObject(QStringLiteral("t_fitted")), 1);
    ASSERT_EQ(view.store().modify(QStringLiteral("bz.TabSequence=10")), QString());  // an editor to place
    view.resize(300, 200);
    view.show();
    const QString wide = QStringLiteral("一条很长很长的备注文字").repeated(4);
    const auto expectAsOpenedAnew = [&view](const char *step) {
        SCOPED_TRACE(step);
        DataView fresh;
        fresh.shareStore(&view.store());
        fresh.resize(view.size());
        fresh.show();
        QCoreApplication::processEvents();
        view.verticalScrollBar()->setValue(0);
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), fresh.horizontalScrollBar()->maximum());
        EXPECT_EQ(view.verticalScrollBar()->maximum(), fresh.verticalScrollBar()->maximum());
        EXPECT_EQ(view.objectRect(QStringLiteral("bz"), 1), fresh.objectRect(QStringLiteral("bz"), 1));
        ASSERT_NE(view.editor(), nullptr);
        EXPECT_EQ(view.editor()->geometry(), view.objectRect(view.getColumnName(), view.getRow()));
    };

    const int rows = 200;
    view.store().insertRow(0);
    ASSERT_EQ(view.setColumn(QStringLiteral("bz")), 1);
    for (int r = 1; r <= rows; ++r) {
        const long row = r == 1 ? 1 : view.store().insertRow(0);
        ASSERT_EQ(view.store().setItem(row, 1, QStringLiteral("项%1").arg(r)), 1);
        ASSERT_EQ(view.store().setItem(row, 2, r * 1.5), 1);
        ASSERT_EQ(view.store().setItem(row, 3, r == rows ? wide : QStringLiteral("备注")), 1);
    }
    // Before the run is over: every line can be scrolled to.
    view.scrollToRow(rows);
    EXPECT_EQ(view.lastVisibleRow(), rows);
    QCoreApplication::processEvents();
    EXPECT_GT(view.horizontalScrollBar()->maximum(), 0) << "the wide remark widens its column";
    expectAsOpenedAnew("widened");

    ASSERT_EQ(view.setRow(1), 1);
    for (int r = 1; r <= rows; ++r)
        ASSERT_EQ(view.store().setItem(r, 3, QStringLiteral("短")), 1);
    QCoreApplication::processEvents();
    expectAsOpenedAnew("narrowed again");
}
