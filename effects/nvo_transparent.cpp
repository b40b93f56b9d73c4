#include "effects/nvo_transparent.h"

#include "platform/win/transparency.h"

#include <QMetaObject>

qint32 nvo_transparent::rgbValue(const QColor &colour)
{
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

QColor nvo_transparent::colourOf(qint32 value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

void nvo_transparent::of_createtransparent(QWidget *source, qint32 transparentcolor)
{
    QWidget *lw_win = nullptr;
    of_getparentwindow(source, lw_win);
    m_window = lw_win;
    m_source = source;
    il_color = transparentcolor;
    QPointer<QWidget> guarded(source);
    QMetaObject::invokeMethod(this, [this, guarded] {
        if (guarded)
            of_makedc(guarded);
    }, Qt::QueuedConnection);
}

int nvo_transparent::of_getparentwindow(const QWidget *source, QWidget *&aw_parent) const
{
    QWidget *lpo_parent = source ? source->parentWidget() : nullptr;
    while (lpo_parent && !lpo_parent->isWindow())
        lpo_parent = lpo_parent->parentWidget();
    aw_parent = lpo_parent;
    return lpo_parent ? 1 : -1;
}

void nvo_transparent::of_makedc(QWidget *source)
{
    // The first capture stays; a second one would show a background the control was not made on.
    if (!source || hasCapture())
        return;
    il_srcwidth = source->width();
    il_srcheight = source->height();
    m_capture = platform::win::renderBeneath(source, source->geometry());
    source->update();
}

QImage nvo_transparent::of_maketrans(const QImage &painted) const
{
    if (m_capture.isNull())
        return painted;
    return platform::win::applyColourKey(painted, m_capture, colourOf(il_color));
}
