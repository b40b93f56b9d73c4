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

// Sizes in these tests are taken at 96 dpi; no capture survives a test.
class EffectsFixture {
public:
    EffectsFixture() : m_dpi(96, 96) {}
    ~EffectsFixture() { platform::win::releaseCapture(); }
    EffectsFixture(const EffectsFixture &) = delete;
    EffectsFixture &operator=(const EffectsFixture &) = delete;

private:
    platform::ui::FixedLayoutDpi m_dpi;
};

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
