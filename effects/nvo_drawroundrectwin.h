#pragma once

#include <QtGlobal>

#include <optional>

class QWidget;

// Gives a window rounded corners: its region becomes a rounded rectangle of its outer size,
// with corner ellipses of its width and height each divided by ai_rounddegree (cut toward
// zero), so a larger divisor gives smaller corners. The region is fixed at the window's size of
// the moment; a later call replaces it.
class nvo_drawroundrectwin {
public:
    // A divisor of 0 (or null) names no corner size: the window keeps the shape it has.
    void of_drawroundrect(QWidget *aw_window, std::optional<qint16> ai_rounddegree);
};
