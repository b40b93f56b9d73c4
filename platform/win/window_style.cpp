#include "platform/win/window_style.h"

#include <QVariant>
#include <QWidget>

namespace platform::win {

namespace {

constexpr const char *styleProperty = "_quillon_window_style";

constexpr Qt::WindowFlags frameHints = Qt::FramelessWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
    | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint
    | Qt::CustomizeWindowHint;

qint32 styleOfFlags(Qt::WindowFlags flags)
{
    if (flags & Qt::FramelessWindowHint)
        return style::Popup | style::ClipSiblings | style::ClipChildren;
    return style::OverlappedWindow | style::ClipSiblings | style::ClipChildren;
}

} // namespace

Qt::WindowFlags windowFlagsForStyle(Qt::WindowFlags current, qint32 word)
{
    Qt::WindowFlags flags = current & ~frameHints;
    const bool caption = (word & style::Caption) == style::Caption;
    const bool framed = caption || (word & (style::Border | style::DialogFrame | style::ThickFrame));
    if (!framed)
        return flags | Qt::FramelessWindowHint;
    // Spelling out the hints makes Qt draw exactly these parts rather than its default set.
    flags |= Qt::CustomizeWindowHint;
    if (caption) {
        flags |= Qt::WindowTitleHint;
        if (word & style::SystemMenu)
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (word & style::MinimizeBox)
            flags |= Qt::WindowMinimizeButtonHint;
        if (word & style::MaximizeBox)
            flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

qint32 windowStyle(const QWidget *window)
{
    if (!window)
        return 0;
    const QVariant kept = window->property(styleProperty);
    qint32 word = kept.isValid() ? kept.value<qint32>() : styleOfFlags(window->windowFlags());
    if (window->isVisible())
        word |= style::Visible;
    else
        word &= ~style::Visible;
    return word;
}

void setWindowStyle(QWidget *window, qint32 word)
{
    if (!window)
        return;
    window->setProperty(styleProperty, QVariant::fromValue(word & ~style::Visible));
    if (!window->isWindow())
        return;
    const Qt::WindowFlags flags = windowFlagsForStyle(window->windowFlags(), word);
    if (flags == window->windowFlags())
        return;
    const bool shown = window->isVisible();
    const QRect outer = windowRect(window);
    window->setWindowFlags(flags);
    setWindowRect(window, outer);
    if (shown)
        window->show();
}

QRect windowRect(const QWidget *window)
{
    if (!window)
        return {};
    if (!window->isWindow())
        return window->geometry();
    return window->frameGeometry();
}

void setWindowRect(QWidget *window, const QRect &rect)
{
    if (!window)
        return;
    if (!window->isWindow()) {
        window->setGeometry(rect);
        return;
    }
    // The frame's extent is known only for a window that has one on the screen; before that
    // the outer and the client rectangle are taken as one.
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    const QSize extra(frame.width() - client.width(), frame.height() - client.height());
    window->move(rect.topLeft());
    window->resize(rect.width() - extra.width(), rect.height() - extra.height());
}

} // namespace platform::win
