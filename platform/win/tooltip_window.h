#pragma once

#include "platform/win/messages.h"

#include <QColor>
#include <QFont>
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

// What holds for every tool of one tooltip window.
struct TooltipSettings {
    bool balloon = false;
    int maxWidth = -1; // pixels; -1: as wide as the text
    QColor background;  // invalid: the desktop's tip colours
    QColor text;
    int titleIcon = 0;  // 0 none, 1 information, 2 warning, 3 error
    QString title;
    QFont font;
    bool fontSet = false;
    QPoint trackPosition; // screen pixels

    bool operator==(const TooltipSettings &) const = default;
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
    // Drops the tool with that window and id; false when there is none.
    bool removeTool(const QWidget *window, quint32 id);
    // The tool with that window and id, or nullptr.
    const ToolInfo *tool(const QWidget *window, quint32 id) const;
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

    TooltipSettings settings() const { return m_settings; }
    // A tip that shows takes the new look at once.
    void setSettings(const TooltipSettings &settings);

    // A tracking tool shows its tip at the track position, wherever the pointer is, until
    // tracking stops. False when there is no such tool.
    bool setTracking(const QWidget *window, quint32 id, bool on);
    const ToolInfo *trackedTool() const;

private:
    void hideTip();
    int indexOf(const QWidget *window, quint32 id) const;
    QString tipText(const ToolInfo &tool) const;

    QList<ToolInfo> m_tools;
    int m_active = -1;
    Message m_lastRelayed;
    QPoint m_globalPos;
    bool m_shown = false;
    QTimer m_restTimer;
    TooltipSettings m_settings;
    int m_tracked = -1;
};

} // namespace platform::win
