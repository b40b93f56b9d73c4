#pragma once

class QWidget;

// Placing a window on the screen it is on, in layout units: the screen's size is read once per
// call. The gf_ functions set X, then Y, and let a window larger than the screen overhang it.

// Centres the window; the half of the space left over is cut toward zero.
void gf_center_window(QWidget *aw_win);
// Puts the window's right and bottom edges on the screen's; reserved areas such as a task bar
// are not taken into account.
void gf_rightdown_window(QWidget *aw_win);
// Centres the window with one move; an axis on which the window is not smaller than the screen
// gets the coordinate 1. 1 on success; -1 for no window or no usable screen size.
int f_setwincenter(QWidget *ao_windows);
