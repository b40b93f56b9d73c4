#include "platform/win/animation.h"

#include <QEventLoop>
#include <QPointer>
#include <QRegion>
#include <QVariantAnimation>
#include <QWidget>

namespace platform::win {

namespace {

int g_fixedTime = -1; // -1: the caller's time

// The offset of the window's far edge for a movement in the flags' directions: a positive
// direction comes from the left or top.
QPoint travel(quint32 flags, QSize size)
{
    int dx = 0;
    int dy = 0;
    if (flags & animate::HorizontalPositive)
        dx = -size.width();
    else if (flags & animate::HorizontalNegative)
        dx = size.width();
    if (flags & animate::VerticalPositive)
        dy = -size.height();
    else if (flags & animate::VerticalNegative)
        dy = size.height();
    return {dx, dy};
}

// The visible part of the window at progress 0..1 of a show.
QRect revealed(quint32 flags, QSize size, qreal progress)
{
    const QRect whole(QPoint(0, 0), size);
    const int w = qRound(size.width() * progress);
    const int h = qRound(size.height() * progress);
    if (flags & animate::Center)
        return QRect((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    // A roll uncovers the window from the edge it starts at.
    QRect part = whole;
    if (flags & animate::HorizontalPositive)
        part.setWidth(w);
    else if (flags & animate::HorizontalNegative)
        part.setLeft(size.width() - w);
    if (flags & animate::VerticalPositive)
        part.setHeight(h);
    else if (flags & animate::VerticalNegative)
        part.setTop(size.height() - h);
    return part;
}

} // namespace

bool animateWindow(QWidget *window, int milliseconds, quint32 flags)
{
    if (!window)
        return false;
    const bool hiding = flags & animate::Hide;
    if (hiding != window->isVisible())
        return false;
    const bool blend = flags & animate::Blend;
    const bool center = flags & animate::Center;
    const quint32 directions = flags
        & (animate::HorizontalPositive | animate::HorizontalNegative | animate::VerticalPositive
           | animate::VerticalNegative);
    if (!blend && !center && !directions)
        return false;

    const int duration = g_fixedTime >= 0 ? g_fixedTime : qMax(0, milliseconds);
    const QPoint place = window->pos();
    const QSize size = window->size();
    const QRegion ownMask = window->mask();
    const qreal ownOpacity = window->windowOpacity();
    const bool slide = (flags & animate::Slide) && directions;
    const QPoint offset = slide ? travel(flags, size) : QPoint();

    // progress 0: nothing of the window to see; 1: the window whole at its place.
    auto apply = [&](qreal progress) {
        if (blend) {
            window->setWindowOpacity(ownOpacity * progress);
            return;
        }
        QRegion part;
        if (slide) {
            // The window moves whole; only what has come out past its place's edge shows.
            const QPoint shift(qRound(offset.x() * (1 - progress)), qRound(offset.y() * (1 - progress)));
            window->move(place + shift);
            const QRect own(QPoint(0, 0), size);
            part = QRegion(own.intersected(own.translated(-shift)));
        } else {
            part = QRegion(revealed(flags, size, progress));
        }
        if (!ownMask.isEmpty())
            part = part.intersected(ownMask);
        // An empty mask would show the whole window: one pixel stands for nothing.
        window->setMask(part.isEmpty() ? QRegion(0, 0, 1, 1) : part);
    };

    if (duration > 0) {
        QVariantAnimation animation;
        animation.setDuration(duration);
        animation.setStartValue(hiding ? 1.0 : 0.0);
        animation.setEndValue(hiding ? 0.0 : 1.0);
        QPointer<QWidget> guard(window);
        QObject::connect(&animation, &QVariantAnimation::valueChanged, [&](const QVariant &value) {
            if (guard)
                apply(value.toReal());
        });
        apply(hiding ? 1.0 : 0.0);
        if (!hiding) {
            window->show();
            if (flags & animate::Activate)
                window->activateWindow();
        }
        QEventLoop loop;
        QObject::connect(&animation, &QVariantAnimation::finished, &loop, &QEventLoop::quit);
        animation.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!guard)
            return true;
    } else if (!hiding) {
        window->show();
        if (flags & animate::Activate)
            window->activateWindow();
    }

    if (hiding)
        window->hide();
    // The window ends at its place, whole, as it was before the animation touched it.
    window->move(place);
    if (ownMask.isEmpty())
        window->clearMask();
    else
        window->setMask(ownMask);
    window->setWindowOpacity(ownOpacity);
    return true;
}

FixedAnimationTime::FixedAnimationTime(int milliseconds) : m_previous(g_fixedTime)
{
    g_fixedTime = qMax(0, milliseconds);
}

FixedAnimationTime::~FixedAnimationTime()
{
    g_fixedTime = m_previous;
}

} // namespace platform::win
