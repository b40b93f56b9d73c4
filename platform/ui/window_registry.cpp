#include "platform/ui/window_registry.h"

#include <QHash>

namespace platform::ui {

namespace {
QHash<QString, WindowOpener> &openers()
{
    static QHash<QString, WindowOpener> registry;
    return registry;
}
} // namespace

void registerWindow(const QString &name, WindowOpener open)
{
    if (open)
        openers().insert(name, std::move(open));
    else
        openers().remove(name);
}

bool isWindowRegistered(const QString &name) { return openers().contains(name); }

QStringList registeredWindows()
{
    QStringList names = openers().keys();
    names.sort();
    return names;
}

QWidget *openRegisteredWindow(const QString &name, Frame *frame)
{
    // A copy: the opener may register windows itself and so rehash the table under it.
    const WindowOpener open = openers().value(name);
    return open ? open(frame) : nullptr;
}

} // namespace platform::ui
