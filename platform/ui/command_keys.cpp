#include "platform/ui/command_keys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace platform::ui {

bool isCommandKey(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return false;
    default:
        break;
    }
    if (key.key() >= Qt::Key_F1 && key.key() <= Qt::Key_F35)
        return true;
    return key.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier);
}

namespace {

// Widgets that do something with a key's text: those typed into, and those that choose an entry
// by the letter typed. A menu is none of them: it finds its item by the letter held with Alt.
bool usesTypedText(const QWidget *w)
{
    return w->testAttribute(Qt::WA_InputMethodEnabled) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractItemView *>(w);
}

class CommandKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->text().isEmpty() || !isCommandKey(*key) || !usesTypedText(static_cast<QWidget *>(watched)))
            return false;
        // The same key without its text goes the whole way a key goes, to the widget and on to
        // those that hold it where it leaves the key unused; the key itself then goes no further.
        QKeyEvent bare(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), QString(), key->isAutoRepeat(), key->count(), key->device());
        bare.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(watched, &bare);
        key->accept();
        return true;
    }
};

} // namespace

void installCommandKeyFilter()
{
    static const CommandKeyFilter *const filter = [] {
        auto *f = new CommandKeyFilter(qApp);
        qApp->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
}

} // namespace platform::ui
