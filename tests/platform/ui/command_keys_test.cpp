// A command's key (held with Alt, Ctrl or the logo key) reaching a field that no shortcut took it
// for: what each kind of field makes of it, and what the application-wide filter passes on.
#include "platform/ui/command_keys.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The keys that reach a widget, as it receives them; the modifier keys pressed on their own before
// a chord aside.
class KeyRecorder : public QObject {
public:
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    QList<Key> keys;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *k = static_cast<QKeyEvent *>(event);
            if (!QList<int>{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta}.contains(k->key()))
                keys.append({k->key(), k->modifiers(), k->text()});
        }
        return false;
    }
};

// A window with one field in it, the field focused; the window records the keys the field passes on.
struct FieldWindow {
    QWidget window;
    KeyRecorder passedOn;
    QWidget *field = nullptr;

    explicit FieldWindow(const std::function<QWidget *(QWidget *)> &make)
    {
        field = make(&window);
        field->setGeometry(10, 10, 200, 120);
        window.installEventFilter(&passedOn);
        window.resize(240, 160);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }
};

const QStringList kEntries{QStringLiteral("a 门诊"), QStringLiteral("b 急诊"), QStringLiteral("s 住院"), QStringLiteral("x 其他"),
                           QStringLiteral("1 内科")};

struct Field {
    const char *name;
    std::function<QWidget *(QWidget *)> make;
    std::function<QString(QWidget *)> value;
};

const Field kFields[] = {
    {"a line edit", [](QWidget *p) { return new QLineEdit(QStringLiteral("内科"), p); },
     [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); }},
    {"a password",
     [](QWidget *p) {
         auto *e = new QLineEdit(QStringLiteral("abc"), p);
         e->setEchoMode(QLineEdit::Password);
         return e;
     },
     [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); }},
    {"a text of many lines", [](QWidget *p) { return new QPlainTextEdit(QStringLiteral("内科"), p); },
     [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->toPlainText(); }},
    {"a spin box",
     [](QWidget *p) {
         auto *s = new QSpinBox(p);
         s->setValue(5);
         return s;
     },
     [](QWidget *w) { return static_cast<QSpinBox *>(w)->text(); }},
    // Its entries begin with the letters typed: a drop-down chooses by the letter it is given.
    {"a drop-down",
     [](QWidget *p) {
         auto *c = new QComboBox(p);
         c->addItems(kEntries);
         c->setCurrentIndex(1);
         return c;
     },
     [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); }},
    {"a list",
     [](QWidget *p) {
         auto *l = new QListWidget(p);
         l->addItems(kEntries);
         l->setCurrentRow(1);
         return l;
     },
     [](QWidget *w) { return static_cast<QListWidget *>(w)->currentItem()->text(); }},
};

} // namespace

// Alt+S, Alt+Shift+B, the logo key with X, Ctrl+S, Ctrl+Alt+S and Alt+1 in each kind of field:
// nothing is written and nothing chosen. A key the field leaves unused goes on to the window once,
// as the key it is, without the character.
TEST(CommandKeys, NeverTypeIntoAFieldOrChooseInIt)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } chords[] = {
        {"Alt+S", Qt::Key_S, Qt::AltModifier},
        {"Alt+Shift+B", Qt::Key_B, Qt::AltModifier | Qt::ShiftModifier},
        {"the logo key with X", Qt::Key_X, Qt::MetaModifier},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier},
        {"Ctrl+Alt+S", Qt::Key_S, Qt::ControlModifier | Qt::AltModifier},
        {"Alt+1", Qt::Key_1, Qt::AltModifier},
    };
    for (const Field &f : kFields) {
        for (const auto &c : chords) {
            SCOPED_TRACE(std::string(c.name) + " in " + f.name);
            FieldWindow w(f.make);
            const QString before = f.value(w.field);
            QTest::keyClick(w.field, c.key, c.modifiers);
            EXPECT_EQ(f.value(w.field), before);
            EXPECT_LE(w.passedOn.keys.size(), 1);
            for (const KeyRecorder::Key &k : w.passedOn.keys) {
                EXPECT_EQ(k.key, c.key);
                EXPECT_EQ(k.modifiers, c.modifiers);
                EXPECT_TRUE(k.text.isEmpty()) << k.text.toStdString();
            }
        }
    }
}

// What the filter must leave alone: typing with no modifier or with Shift, a character a layout
// gives with AltGr (reported as a group switch, not as Alt), an input method's text, the keys a
// field uses held with Ctrl, and a menu's item chosen by its letter while Alt is held.
TEST(CommandKeys, LeaveTypingTheFieldsOwnKeysAndMenusAlone)
{
    const auto lineEdit = [](QWidget *p) { return new QLineEdit(QStringLiteral("内科"), p); };
    auto text = [](const FieldWindow &w) { return static_cast<QLineEdit *>(w.field)->text(); };
    const struct {
        const char *name;
        std::function<void(QWidget *)> press;
        QString typed;
    } typing[] = {
        {"a letter", [](QWidget *f) { QTest::keyClick(f, Qt::Key_S); }, QStringLiteral("内科s")},
        {"a capital",
         [](QWidget *f) { QTest::sendKeyEvent(QTest::Click, f, Qt::Key_S, QStringLiteral("S"), Qt::ShiftModifier); },
         QStringLiteral("内科S")},
        {"AltGr+Q on a German layout",
         [](QWidget *f) { QTest::sendKeyEvent(QTest::Click, f, Qt::Key_At, QStringLiteral("@"), Qt::GroupSwitchModifier); },
         QStringLiteral("内科@")},
        {"an input method's text",
         [](QWidget *f) {
             QInputMethodEvent commit;
             commit.setCommitString(QStringLiteral("外"));
             QApplication::sendEvent(f, &commit);
         },
         QStringLiteral("内科外")},
    };
    for (const auto &t : typing) {
        SCOPED_TRACE(t.name);
        FieldWindow w(lineEdit);
        static_cast<QLineEdit *>(w.field)->end(false);
        t.press(w.field);
        EXPECT_EQ(text(w), t.typed);
    }
    {
        SCOPED_TRACE("Ctrl+A, then Ctrl+C and Ctrl+V");
        FieldWindow w(lineEdit);
        QTest::keyClick(w.field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(static_cast<QLineEdit *>(w.field)->selectedText(), QStringLiteral("内科"));
        QTest::keyClick(w.field, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(w.field, Qt::Key_End);
        QTest::keyClick(w.field, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(text(w), QStringLiteral("内科内科"));
        EXPECT_TRUE(w.passedOn.keys.isEmpty());
    }
    {
        SCOPED_TRACE("a menu's item by Alt+L");
        QWidget window;
        QMenu menu(&window);
        QAction *item = menu.addAction(QStringLiteral("登录(&L)"));
        int chosen = 0;
        QObject::connect(item, &QAction::triggered, [&] { ++chosen; });
        window.show();
        menu.popup(window.mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
        QTest::keyClick(&menu, Qt::Key_L, Qt::AltModifier);
        EXPECT_EQ(chosen, 1);
    }
}
