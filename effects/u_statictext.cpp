#include "effects/u_statictext.h"

#include "platform/ui/units.h"

#include <QPainter>
#include <QPalette>
#include <QStyle>

u_statictext::u_statictext(QWidget *parent) : QLabel(parent)
{
    resize(platform::ui::unitsToPixels(QSize(402, 64)));
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    setFont(font);
    setText(QStringLiteral("none"));
    setFocusPolicy(Qt::NoFocus);

    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, backgroundColour());
    setPalette(own);

    iuo_transparent = std::make_unique<nvo_transparent>();
    iuo_transparent->of_createtransparent(this, nvo_transparent::rgbValue(backgroundColour()));
}

u_statictext::~u_statictext() = default;

void u_statictext::paintEvent(QPaintEvent *)
{
    // The label's own look, text on its background colour, drawn first into an image so that
    // the key colour can be replaced before anything reaches the screen.
    QImage painted(size(), QImage::Format_ARGB32);
    painted.fill(palette().color(backgroundRole()));
    {
        QPainter own(&painted);
        QFont sharp = font();
        sharp.setStyleStrategy(QFont::NoAntialias);
        own.setFont(sharp);
        // Smoothed edges would blend the text with the key colour into a fringe that no longer
        // matches it, and show as a halo around the text.
        own.setRenderHint(QPainter::TextAntialiasing, false);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        style()->drawItemText(&own, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), text(), foregroundRole());
    }
    QPainter painter(this);
    painter.drawImage(0, 0, iuo_transparent->of_maketrans(painted));
}
