#pragma once

#include "controls/uo_picbutton2.h"

#include <functional>

// The picture of a picture button, with its holder's scripts for its events: moved runs after
// the picture's own mouse-move handling and gets the move's message, clicked on every click.
class HookedPicture : public uo_picbutton2 {
public:
    using Moved = std::function<void(const platform::win::Message &)>;

    HookedPicture(QWidget *parent, Moved moved, std::function<void()> clicked)
        : uo_picbutton2(parent), m_moved(std::move(moved)), m_clicked(std::move(clicked))
    {
    }

    using uo_picbutton2::mousemove;
    long mousemove(quint32 flags, int xpos, int ypos, const platform::win::Message &message) override
    {
        const long result = uo_picbutton2::mousemove(flags, xpos, ypos, message);
        if (m_moved)
            m_moved(message);
        return result;
    }

    void clicked() override
    {
        if (m_clicked)
            m_clicked();
    }

private:
    Moved m_moved;
    std::function<void()> m_clicked;
};
