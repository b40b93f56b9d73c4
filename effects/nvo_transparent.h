#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

// Makes one colour of a control see-through. Shortly after the control exists (posted, so the
// control is complete) it captures once what its parent paints under it; from then on every
// paint of the control shows the capture wherever the control painted exactly that colour.
// The capture is not renewed: a control that moves or grows keeps the background of its first
// place and size.
//
// Qt paints a widget only inside its own paint event, so the control hands its painted pixels
// to of_maketrans during that paint and draws what comes back, rather than the recomposition
// drawing over it afterwards.
class nvo_transparent : public QObject {
    Q_OBJECT

public:
    nvo_transparent() = default;

    // source: the control, lying directly on its window; transparentcolor: an RGB colour value
    // (red in the low byte). Queues the capture.
    void of_createtransparent(QWidget *source, qint32 transparentcolor);
    // The window under which source lies: 1 with aw_parent set, or -1 with aw_parent null.
    int of_getparentwindow(const QWidget *source, QWidget *&aw_parent) const;
    // Captures the background under source; once.
    void of_makedc(QWidget *source);
    // painted with every pixel of the transparent colour replaced by the capture, within the
    // capture's size; unchanged before the capture.
    QImage of_maketrans(const QImage &painted) const;

    qint32 il_color = 0;
    int il_srcwidth = 0;
    int il_srcheight = 0;

    bool hasCapture() const { return !m_capture.isNull(); }
    QImage capture() const { return m_capture; }

    // The RGB colour value of colour and back.
    static qint32 rgbValue(const QColor &colour);
    static QColor colourOf(qint32 value);

private:
    QPointer<QWidget> m_source;
    QPointer<QWidget> m_window;
    QImage m_capture;
};
