#include "platform/ui/units.h"
#include "tests/program/workstation.h"

#include <QMargins>
#include <QThread>

#include <gtest/gtest.h>

#include <sstream>

// The frame as a user meets it: the program started as scripts/run starts it, on a display that a
// window manager manages, and what that window manager knows of the frame read back.
namespace {

using desktop::PrivateDesktop;
using desktop::RunningProgram;
using desktop::waitUntil;
using desktop::Workstation;

const QString frameTitle = QStringLiteral("Pellamy2013");

std::string describe(const QRect &r)
{
    std::ostringstream s;
    s << r.width() << "x" << r.height() << " at " << r.x() << "," << r.y();
    return s.str();
}

// The restored frame: its own area has the designed size, and the frame the window manager draws
// around it sits in the middle of the work area.
struct Restored {
    QRect client, outer, work;
    bool atDesignSize(const QSize &design) const { return client.size() == design; }
    bool centred() const
    {
        // Twice the centres, so that an odd pixel left over on one side still counts as centred.
        const int dx = 2 * outer.x() + outer.width() - (2 * work.x() + work.width());
        const int dy = 2 * outer.y() + outer.height() - (2 * work.y() + work.height());
        return std::abs(dx) <= 2 && std::abs(dy) <= 2;
    }
};

Restored restoredGeometry(const PrivateDesktop &desktop, const QString &window)
{
    Restored r;
    r.client = desktop.clientGeometry(window);
    r.outer = r.client.marginsAdded(desktop.frameExtents(window));
    r.work = desktop.workArea();
    return r;
}

} // namespace

TEST(FrameUnderAWindowManager, OpensMaximisedStaysSoAndRestoresToItsDesignSizeCentred)
{
    // The virtual screen names no dpi of its own (no Xft.dpi), so the program lays out at 96.
    const platform::ui::FixedLayoutDpi dpi(96, 96);
    const QSize design = platform::ui::unitsToPixels(QSize(3255, 2176));
    ASSERT_EQ(design, QSize(712, 544));

    Workstation at;
    const QString started = at.start();
    ASSERT_TRUE(started.isEmpty()) << started.toStdString();
    const PrivateDesktop &desktop = at.desktop;
    RunningProgram &quillon = *at.program;
    QString frame;
    ASSERT_TRUE(waitUntil([&] {
        const QStringList ids = desktop.windowsTitled(frameTitle);
        frame = ids.value(0);
        return !frame.isEmpty() || !quillon.isRunning();
    }, 60000)) << "no frame window: " << quillon.standardError().toStdString();
    ASSERT_FALSE(frame.isEmpty()) << "the program ended: " << quillon.standardError().toStdString();

    // From its first appearance, through the title pane making its web engine and showing its
    // page, and a while after: one frame window, the same one, maximised all along.
    bool engineSeen = false;
    int samplesAfterEngine = 0;
    for (int sample = 0; samplesAfterEngine < 30; ++sample) {
        ASSERT_LT(sample, 600) << "the title pane never started its web engine";
        const QStringList ids = desktop.windowsTitled(frameTitle);
        ASSERT_EQ(ids, QStringList{frame}) << "the frame's window was made again (engine running: " << engineSeen << ")";
        ASSERT_TRUE(desktop.isMaximised(frame))
            << "state " << desktop.wmState(frame).join(QLatin1Char(' ')).toStdString() << ", "
            << describe(desktop.clientGeometry(frame)) << " (engine running: " << engineSeen << ")";
        engineSeen = engineSeen || quillon.hasWebEngineProcess();
        if (engineSeen)
            ++samplesAfterEngine;
        ASSERT_TRUE(quillon.isRunning()) << quillon.standardError().toStdString();
        QThread::msleep(100);
    }

    // Restored through the window manager, twice: the designed size, in the middle of the screen.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        desktop.tool(QStringLiteral("wmctrl"),
                     {QStringLiteral("-i"), QStringLiteral("-r"), frame, QStringLiteral("-b"),
                      QStringLiteral("remove,maximized_vert,maximized_horz")});
        Restored restored;
        waitUntil([&] {
            restored = restoredGeometry(desktop, frame);
            return !desktop.isMaximised(frame) && restored.atDesignSize(design) && restored.centred();
        }, 10000);
        EXPECT_FALSE(desktop.isMaximised(frame));
        EXPECT_EQ(restored.client.size(), design) << describe(restored.client);
        EXPECT_TRUE(restored.centred()) << "frame " << describe(restored.outer) << " in the work area "
                                        << describe(restored.work);

        desktop.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), frame, QStringLiteral("-b"),
                                                QStringLiteral("add,maximized_vert,maximized_horz")});
        EXPECT_TRUE(waitUntil([&] { return desktop.isMaximised(frame); }, 10000));
        EXPECT_EQ(desktop.windowsTitled(frameTitle), QStringList{frame});
    }

    // Closing the frame asks nothing and ends the program.
    desktop.tool(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-c"), frame});
    EXPECT_TRUE(quillon.process().waitForFinished(30000)) << "the program is still running after its frame was closed";
    EXPECT_EQ(quillon.process().exitCode(), 0) << quillon.standardError().toStdString();
}
