#pragma once

#include "platform/win/messages.h"
#include "platform/win/tooltip_window.h"

#include <QString>

#include <memory>

class QWidget;

// Owns one tooltip window for its whole life. A holder registers its controls as tools, each
// with a tip text, and relays to it the mouse moves over them (showtip, from the control's
// mouse-move handler); the tip then shows when the pointer rests over the control.
class uo_tooltip {
public:
    uo_tooltip();
    ~uo_tooltip();
    uo_tooltip(const uo_tooltip &) = delete;
    uo_tooltip &operator=(const uo_tooltip &) = delete;

    // Registers controlobject as a tool covering the whole control, with at most the first
    // tipBytes GBK bytes of tip, and returns the tool's number, or -1 when the tooltip window
    // refused it or there is none. Numbers run 1, 2, 3 ... and a refused registration uses up
    // its number. A control that already has a tool keeps it: the tool takes the new text and
    // size and its number comes back, so tools never pile up however often a holder asks.
    int controlregister(QWidget *controlobject, const QString &tip, int flag);

    // Relays the mouse move the control received to its tool; call it from that control's
    // mouse-move handling with the move's message.
    void showtip(QWidget *controlobject, const platform::win::Message &message);

    // The tooltip window; null when none could be made, and then nothing registers or shows.
    std::unique_ptr<platform::win::TooltipWindow> hwndtt;
    // The number the next new tool gets.
    long toolid = 1;

    // A tip and its terminating zero fit the 80-byte text block of a tool.
    static constexpr int tipBytes = 79;
};
