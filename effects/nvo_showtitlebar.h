#pragma once

#include "effects/nvo_numericbitoperation.h"

#include <QtGlobal>

#include <optional>

class QWidget;

// The operating system's rectangle record: the four edges in pixels.
struct rect {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
};

// Takes away or gives back a top-level window's title bar and switches its border, by
// rewriting the window's style word (the bits of platform::win::style). The window keeps its
// place and outer size; only the frame is recomputed. One object serves any number of windows.
class nvo_showtitlebar {
public:
    // True shows the title bar (caption, system menu, minimise and maximise boxes); false or
    // null hides them and gives the window a sizing frame.
    void of_showorhidetitlebar(std::optional<bool> ab_barstate, QWidget *aw_window);
    // 1 adds the sizing frame, 2 trades it for a thin border, 3 removes both; any other value
    // (or null) keeps the style word but still redraws the frame.
    void of_setwinborder(std::optional<qint16> ai_bordertype, QWidget *aw_window);

    nvo_numericbitoperation uo_numbitopera;

private:
    using Long = nvo_numericbitoperation::Long;
    template <class Step>
    void restyle(QWidget *aw_window, Step newStyle);
    Long set(Long word, qint32 flag) const;
    Long clear(Long word, Long complement) const;
};
