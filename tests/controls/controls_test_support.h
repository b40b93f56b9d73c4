#pragma once

#include "platform/ui/units.h"
#include "platform/win/capture.h"

#include <QCoreApplication>
#include <QString>

#include <ostream>

// Runs what is queued, and what that queues in turn, as the event loop would.
inline void runQueued()
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

// Sizes in these tests are the design sizes at 96 dpi; no capture survives a test.
class ControlsFixture {
public:
    ControlsFixture() : m_dpi(96, 96) {}
    ~ControlsFixture() { platform::win::releaseCapture(); }
    ControlsFixture(const ControlsFixture &) = delete;
    ControlsFixture &operator=(const ControlsFixture &) = delete;

private:
    platform::ui::FixedLayoutDpi m_dpi;
};

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
