#pragma once

#include "platform/win/messages.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

// A tooltip window: a list of tools, each a rectangle of some window with its tip text, and the
// mouse moves that its owner relays to it. When the pointer rests over a tool the tip shows
// (through QToolTip); moving off the tool hides it. The window sees no mouse input of its own:
// whatever it knows of the pointer comes from relayed messages.
namespace platform::win {

struct ToolInfo {
    quint32 flags = 0;
    QPointer<QWidget> window;
    quint32 id = 0;
    QRect rect; // in the window's own pixels
    QString text;
};

class TooltipWindow : public QObject {
    Q_OBJECT

public:
    TooltipWindow();
    ~TooltipWindow() override;

    // False when the tool is refused: it names no window (or one already gone).
    bool addTool(const ToolInfo &tool);
    // Replaces text and rectangle of the tool with the same window and id; false when there is
    // no such tool.
    bool updateTool(const ToolInfo &tool);
    // The first tool registered for the window, or nullptr.
    const ToolInfo *toolOf(const QWidget *window) const;
    int toolCount() const;

    // Takes a mouse message of a tool's window; other messages are ignored.
    void relayEvent(const Message &message);

    // The tool under the pointer as the relayed moves tell it; its tip shows once the pointer
    // has rested for the wake-up delay, or at once through showPendingTip.
    const ToolInfo *activeTool() const;
    // The last mouse message relayed, as it came.
    const Message &lastRelayed() const { return m_lastRelayed; }
    bool isTipShown() const { return m_shown; }
    void showPendingTip();

private:
    void hideTip();

    QList<ToolInfo> m_tools;
    int m_active = -1;
    Message m_lastRelayed;
    QPoint m_globalPos;
    bool m_shown = false;
    QTimer m_restTimer;
};

} // namespace platform::win
