#pragma once

#include "controls/uo_picbutton2.h"

#include <functional>

// The picture of a picture button, with its holder's scripts for its events: moved runs after
// the picture's own mouse-move handling, clicked on every click.
class HookedPicture : public uo_picbutton2 {
public:
    HookedPicture(QWidget *parent, std::function<void()> moved, std::function<void()> clicked)
        : uo_picbutton2(parent), m_moved(std::move(moved)), m_clicked(std::move(clicked))
    {
    }

    long mousemove(quint32 flags, int xpos, int ypos) override
    {
        const long result = uo_picbutton2::mousemove(flags, xpos, ypos);
        if (m_moved)
            m_moved();
        return result;
    }

    void clicked() override
    {
        if (m_clicked)
            m_clicked();
    }

private:
    std::function<void()> m_moved;
    std::function<void()> m_clicked;
};
