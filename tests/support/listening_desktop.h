#pragma once

// A screen reader on the desktop, as the toolkit learns of it, for the length of a test. The
// toolkit passes events on to an update handler, and says that accessibility is active, only while
// a screen reader is there, which it learns from its platform's accessibility: the offscreen
// platform has the toolkit's plain one, switched on here as a desktop's bridge switches it on
// when a reader listens.
struct ListeningDesktop {
    ListeningDesktop() { setActive(true); }
    ~ListeningDesktop() { setActive(false); }
    ListeningDesktop(const ListeningDesktop &) = delete;
    ListeningDesktop &operator=(const ListeningDesktop &) = delete;
    static void setActive(bool active);
};
