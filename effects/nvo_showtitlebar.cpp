#include "effects/nvo_showtitlebar.h"

#include "platform/win/window_style.h"

#include <QWidget>

using namespace platform::win;

nvo_showtitlebar::Long nvo_showtitlebar::set(Long word, qint32 flag) const
{
    return uo_numbitopera.of_bitwiseor(word, flag);
}

nvo_showtitlebar::Long nvo_showtitlebar::clear(Long word, Long complement) const
{
    return uo_numbitopera.of_bitwiseand(word, complement);
}

template <class Step>
void nvo_showtitlebar::restyle(QWidget *aw_window, Step newStyle)
{
    if (!aw_window)
        return;
    aw_window->setUpdatesEnabled(false);
    const QRect outer = windowRect(aw_window);
    rect lstr_rect{outer.left(), outer.top(), outer.left() + outer.width(), outer.top() + outer.height()};
    const Long ll_winstyle = windowStyle(aw_window);
    const Long ll_newstyle = newStyle(ll_winstyle);
    // Re-applying the same outer rectangle keeps the window in place and has the frame
    // recomputed for the new word; the z-order stays.
    setWindowStyle(aw_window, ll_newstyle.value_or(0));
    setWindowRect(aw_window, QRect(lstr_rect.left, lstr_rect.top, lstr_rect.right - lstr_rect.left,
                                   lstr_rect.bottom - lstr_rect.top));
    aw_window->setUpdatesEnabled(true);
}

void nvo_showtitlebar::of_showorhidetitlebar(std::optional<bool> ab_barstate, QWidget *aw_window)
{
    restyle(aw_window, [&](Long ll_winstyle) -> Long {
        if (ab_barstate.value_or(false))
            return set(set(set(set(ll_winstyle, style::SystemMenu), style::MaximizeBox), style::MinimizeBox), style::Caption);
        const Long notSysmenu = uo_numbitopera.of_bitwisenot(style::SystemMenu);
        const Long notMaximize = uo_numbitopera.of_bitwisenot(style::MaximizeBox);
        const Long notMinimize = uo_numbitopera.of_bitwisenot(style::MinimizeBox);
        const Long notCaption = uo_numbitopera.of_bitwisenot(style::Caption);
        const Long hidden = clear(clear(clear(clear(ll_winstyle, notSysmenu), notMaximize), notMinimize), notCaption);
        return set(hidden, style::ThickFrame);
    });
}

void nvo_showtitlebar::of_setwinborder(std::optional<qint16> ai_bordertype, QWidget *aw_window)
{
    restyle(aw_window, [&](Long ll_winstyle) -> Long {
        switch (ai_bordertype.value_or(0)) {
        case 1:
            return set(ll_winstyle, style::ThickFrame);
        case 2:
            return set(clear(ll_winstyle, uo_numbitopera.of_bitwisenot(style::ThickFrame)), style::Border);
        case 3: {
            const Long notThickframe = uo_numbitopera.of_bitwisenot(style::ThickFrame);
            const Long notBorder = uo_numbitopera.of_bitwisenot(style::Border);
            return clear(clear(ll_winstyle, notThickframe), notBorder);
        }
        default:
            return ll_winstyle;
        }
    });
}
