// The data-edit window from the keyboard alone: Tab reaches the button row from the list and from
// the form's last field, each button has a key, and a key does what a click on its button does,
// only while that button can be clicked.
#include "dataedit_test_support.h"

#include "reference/w_dw.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace dataedit_testing;

namespace {

const QString kSaved = QStringLiteral("您已成功保存数据！");
const QString kDeleteQuestion = QStringLiteral("您确定要删除该记录吗？");
const QString kUnsaved = QStringLiteral("您已经对数据进行了修改，是否正行保存？");

class KeysTest : public DataEditTest {
protected:
    // A window shown and active, so that its keys and its focus work as on a desktop.
    template <class W>
    W *activate(W *w)
    {
        show(w);
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    w_dataeditsimp *jsfs()
    {
        auto *w = new w_dataeditsimp;
        w->setWindowTitle(QStringLiteral("结算方式"));
        w->is_listdwname = QStringLiteral("d_list_jsfs");
        w->is_editdwname = QStringLiteral("d_edit_jsfs");
        return activate(w);
    }

    // Where the keyboard is, named as the window names its parts: a button by its caption, the
    // list as "dw_1", a field of the form by its column.
    static QString focus(w_dataeditsimp *w)
    {
        QWidget *f = QApplication::focusWidget();
        for (uo_pcibuttonmin *b : {w->uo_1, w->uo_2, w->uo_3, w->uo_11, w->uo_12, w->uo_7})
            if (f == b)
                return b->s_text;
        if (f && w->dw_1->editor() && f == w->dw_1->editor())
            return w->dw_1->getColumnName();
        if (f == w->dw_1)
            return QStringLiteral("dw_1");
        return f ? QStringLiteral("<%1>").arg(f->metaObject()->className()) : QStringLiteral("<none>");
    }
    // Presses a key where the keyboard is, as the window system delivers it.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        QTest::keyClick(f, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // Where the keyboard goes, one press after the other.
    static QStringList walk(w_dataeditsimp *w, int key, int presses)
    {
        QStringList out;
        for (int i = 0; i < presses; ++i) {
            press(key);
            out << focus(w);
        }
        return out;
    }
};

QStringList split(const char *names) { return QString::fromUtf8(names).split(QLatin1Char(' ')); }

// What a screen reader is told has the focus, in order, while one listens. The recorder is
// installed before any view is made: a view's own accessibility passes events on to the handler
// that was there before it, as it passes them on to the desktop's bridge.
struct Heard {
    QAccessible::Role role;
    QString name;
    bool operator==(const Heard &) const = default;
};
void PrintTo(const Heard &h, std::ostream *out) { *out << int(h.role) << " " << h.name.toStdString(); }
QList<Heard> *g_heard = nullptr;
void hear(QAccessibleEvent *event)
{
    QAccessibleInterface *a = event->accessibleInterface();
    if (g_heard && a && event->type() == QAccessible::Focus)
        g_heard->append({a->role(), a->text(QAccessible::Name)});
}
[[maybe_unused]] const bool hearing = (QAccessible::installUpdateHandler(hear), true);

// A screen reader on the desktop for the length of a test: the offscreen platform's plain
// accessibility switched on, as the desktop's bridge is when a reader listens.
class ScreenReaderListening {
public:
    explicit ScreenReaderListening(QList<Heard> *heard)
    {
        g_heard = heard;
        switchOn(true);
    }
    ~ScreenReaderListening()
    {
        switchOn(false);
        g_heard = nullptr;
    }

private:
    static void switchOn(bool on)
    {
        QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
        if (platform && platform->accessibility())
            platform->accessibility()->setActive(on);
    }
};

} // namespace

TEST_P(KeysTest, TabGoesFromTheListAndTheFormsLastFieldAlongTheEnabledButtonsAndBack)
{
    auto *w = jsfs();
    ASSERT_EQ(focus(w), QStringLiteral("dw_1"));
    EXPECT_EQ(walk(w, Qt::Key_Tab, 5), split("增加 删除 修改 退出 dw_1"));
    EXPECT_EQ(walk(w, Qt::Key_Backtab, 5), split("退出 修改 删除 增加 dw_1"));

    // In the form: its fields, then 保存, 返回 and 退出, then round to its first field; back the
    // same way, from the first field to the buttons and from 保存 to the last field.
    press(Qt::Key_Insert);
    ASSERT_TRUE(w->ib_ifedit);
    ASSERT_EQ(focus(w), QStringLiteral("jsfs"));
    EXPECT_EQ(walk(w, Qt::Key_Tab, 5), split("bz 保存 返回 退出 jsfs"));
    EXPECT_EQ(walk(w, Qt::Key_Backtab, 5), split("退出 返回 保存 bz jsfs"));

    // 收费参数设置 has no 增加 nor 删除: Tab passes where they would be.
    auto *dw = activate(new w_dw);
    ASSERT_EQ(focus(dw), QStringLiteral("dw_1"));
    EXPECT_EQ(walk(dw, Qt::Key_Tab, 3), split("修改 退出 dw_1"));
}

TEST_P(KeysTest, EachKeyDoesWhatAClickOnItsButtonDoesOnlyWhileTheButtonCanBeClicked)
{
    logInAdministrator();
    struct Case {
        const char *what;
        bool form;  // pressed in the form of 现金 opened by 修改, else on the list at 现金
        int key;
        Qt::KeyboardModifiers modifiers;
        int answer;  // to the question that comes, if one does
        // After the key: the window's mode (or closed), the boxes shown, the methods stored
        // and 现金's stored note.
        bool formAfter;
        bool closed;
        QStringList boxes;
        long stored;
        QString storedNote;
    };
    const QString note = QStringLiteral("找零");
    const Case cases[] = {
        {"Insert on the list adds", false, Qt::Key_Insert, {}, 0, true, false, {}, 3, {}},
        {"F2 on the list modifies", false, Qt::Key_F2, {}, 0, true, false, {}, 3, {}},
        {"Delete on the list asks, No keeps", false, Qt::Key_Delete, {}, 2, false, false, {kDeleteQuestion}, 3, {}},
        {"Delete on the list asks, Yes deletes", false, Qt::Key_Delete, {}, 1, false, false, {kDeleteQuestion}, 2, {}},
        {"Ctrl+S on the list: 保存 is off", false, Qt::Key_S, Qt::ControlModifier, 0, false, false, {}, 3, {}},
        {"Escape on the list exits", false, Qt::Key_Escape, {}, 0, false, true, {}, 3, {}},
        {"Insert in the form: 增加 is off", true, Qt::Key_Insert, {}, 0, true, false, {}, 3, {}},
        {"F2 in the form: 修改 is off", true, Qt::Key_F2, {}, 0, true, false, {}, 3, {}},
        {"Delete in the form is the field's", true, Qt::Key_Delete, {}, 0, true, false, {}, 3, {}},
        {"Ctrl+S in the form saves", true, Qt::Key_S, Qt::ControlModifier, 0, true, false, {kSaved}, 3, note},
        {"Escape in the form asks before it returns, Cancel stays", true, Qt::Key_Escape, {}, 3, true, false, {kUnsaved}, 3, {}},
        {"Escape in the form asks before it returns, No returns", true, Qt::Key_Escape, {}, 2, false, false, {kUnsaved}, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from jsfs"));
        exec(QStringLiteral("insert into jsfs (jsfs) values ('现金')"));
        exec(QStringLiteral("insert into jsfs (jsfs) values ('银行卡')"));
        exec(QStringLiteral("insert into jsfs (jsfs) values ('医保卡')"));
        QPointer<w_dataeditsimp> w = jsfs();
        ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("现金"))), 1);
        if (c.form) {
            click(w->uo_3);
            ASSERT_TRUE(w->ib_ifedit);
            // 找零 typed into the note, the caret after it.
            type(w->dw_1, QStringLiteral("bz"), note);
            ASSERT_EQ(focus(w), QStringLiteral("bz"));
            if (c.key == Qt::Key_Delete)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        }
        const qsizetype before = responder.boxes().size();
        if (c.answer)
            responder.answer(c.answer);
        press(c.key, c.modifiers);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(textsFrom(before), c.boxes);
        EXPECT_EQ(w.isNull() || !w->isVisible(), c.closed);
        EXPECT_EQ(count(QStringLiteral("jsfs")), c.stored);
        EXPECT_EQ(stored(QStringLiteral("select bz from jsfs where jsfs = '现金'")).value(0).value(0).toString(), c.storedNote);
        if (c.closed)
            continue;
        EXPECT_EQ(w->ib_ifedit, c.formAfter);
        if (c.formAfter) {
            // The form holds one row: the new one after Insert, else 现金's.
            ASSERT_EQ(w->dw_1->store().rowCount(), 1);
            const QString key = w->dw_1->store().getItemString(1, QStringLiteral("jsfs"));
            EXPECT_EQ(key, c.key == Qt::Key_Insert && !c.form ? QString() : QStringLiteral("现金"));
            if (c.form) {
                auto *edit = qobject_cast<QLineEdit *>(w->dw_1->editor());
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->text(), c.key == Qt::Key_Delete ? QStringLiteral("零") : note);
            }
        }
        delete w.data();
    }
}

TEST_P(KeysTest, AFocusedButtonIsPressedBySpaceOrReturnAndTheFocusGoesWhereTheNewModeStarts)
{
    auto *w = jsfs();
    QList<Heard> focused;
    const ScreenReaderListening listening(&focused);
    const QList<Heard> firstField{{QAccessible::EditableText, QStringLiteral("结算方式")}};
    // The list read again from the database is on its first row.
    const QList<Heard> listCell{{QAccessible::Cell, QStringLiteral("现金")}};
    auto pressButton = [&](uo_pcibuttonmin *b, int key) {
        b->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), b);
        focused.clear();
        press(key);
    };

    // 修改 by Space: the focus goes straight into the form's first field, by no other stop.
    ASSERT_EQ(w->dw_1->setRow(rowOf(w->dw_1, QStringLiteral("jsfs"), QStringLiteral("银行卡"))), 1);
    pressButton(w->uo_3, Qt::Key_Space);
    ASSERT_TRUE(w->ib_ifedit);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("jsfs")), QStringLiteral("银行卡"));
    EXPECT_EQ(focus(w), QStringLiteral("jsfs"));
    EXPECT_EQ(focused, firstField);

    // 返回 by Return: back on the list, heard on its current cell.
    pressButton(w->uo_12, Qt::Key_Return);
    ASSERT_FALSE(w->ib_ifedit);
    EXPECT_EQ(focus(w), QStringLiteral("dw_1"));
    EXPECT_EQ(focused, listCell);

    // 增加 by Enter on the keypad: into the new row's first field.
    pressButton(w->uo_1, Qt::Key_Enter);
    ASSERT_TRUE(w->ib_ifedit);
    EXPECT_EQ(focus(w), QStringLiteral("jsfs"));
    EXPECT_EQ(focused, firstField);

    // Escape from the form with nothing typed: back on the list too.
    press(Qt::Key_Escape);
    ASSERT_FALSE(w->ib_ifedit);
    EXPECT_EQ(focus(w), QStringLiteral("dw_1"));
    EXPECT_TRUE(responder.boxes().isEmpty());
}

TEST_P(KeysTest, AScreenReaderFindsEachButtonByItsCaptionWithItsKey)
{
    auto *w = jsfs();
    struct Case {
        uo_pcibuttonmin *button;
        QString name, listKey, formKey;
    };
    const Case cases[] = {
        {w->uo_1, QStringLiteral("增加"), QStringLiteral("Ins"), QStringLiteral("Ins")},
        {w->uo_2, QStringLiteral("删除"), QStringLiteral("Del"), QStringLiteral("Del")},
        {w->uo_3, QStringLiteral("修改"), QStringLiteral("F2"), QStringLiteral("F2")},
        {w->uo_11, QStringLiteral("保存"), QStringLiteral("Ctrl+S"), QStringLiteral("Ctrl+S")},
        {w->uo_12, QStringLiteral("返回"), QStringLiteral("Esc"), QStringLiteral("Esc")},
        // Escape is 返回's while the form is shown.
        {w->uo_7, QStringLiteral("退出"), QStringLiteral("Esc"), QString()},
    };
    for (bool form : {false, true}) {
        if (form)
            click(w->uo_1);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name.toStdString() + (form ? " in the form" : " on the list"));
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c.button);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->role(), QAccessible::Button);
            EXPECT_EQ(a->text(QAccessible::Name), c.name);
            EXPECT_TRUE(a->state().focusable);
            EXPECT_EQ(a->state().disabled, !c.button->isEnabled());
            QAccessibleActionInterface *action = a->actionInterface();
            ASSERT_NE(action, nullptr);
            const QString key = form ? c.formKey : c.listKey;
            EXPECT_EQ(action->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
                      key.isEmpty() ? QStringList() : QStringList{key});
            EXPECT_EQ(c.button->st_1->text(), c.name) << "the caption is as it was";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, KeysTest, ::testing::ValuesIn(testing_support::databaseEngines()));
