#include "platform/win/tooltip_window.h"

#include <QApplication>
#include <QStyle>
#include <QToolTip>

namespace platform::win {

TooltipWindow::TooltipWindow()
{
    m_restTimer.setSingleShot(true);
    // The desktop's own delay before a tip appears, so these tips feel like every other one.
    const int delay = qApp ? qApp->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) : 700;
    m_restTimer.setInterval(delay > 0 ? delay : 700);
    connect(&m_restTimer, &QTimer::timeout, this, &TooltipWindow::showPendingTip);
}

TooltipWindow::~TooltipWindow()
{
    hideTip();
}

bool TooltipWindow::addTool(const ToolInfo &tool)
{
    if (!tool.window)
        return false;
    m_tools.append(tool);
    return true;
}

bool TooltipWindow::updateTool(const ToolInfo &tool)
{
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        ToolInfo &known = m_tools[i];
        if (known.window && known.window == tool.window && known.id == tool.id) {
            known.rect = tool.rect;
            known.text = tool.text;
            if (i == m_active && m_shown)
                showPendingTip();
            return true;
        }
    }
    return false;
}

const ToolInfo *TooltipWindow::toolOf(const QWidget *window) const
{
    for (const ToolInfo &tool : m_tools) {
        if (window && tool.window == window)
            return &tool;
    }
    return nullptr;
}

int TooltipWindow::toolCount() const
{
    return static_cast<int>(m_tools.size());
}

void TooltipWindow::relayEvent(const Message &message)
{
    if (message.message != message::MouseMove || !message.window)
        return;
    m_lastRelayed = message;
    const QPoint pos = pointFromParam(static_cast<qint32>(message.lparam));
    int hit = -1;
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        const ToolInfo &tool = m_tools.at(i);
        if (tool.window == message.window && tool.rect.contains(pos)) {
            hit = static_cast<int>(i);
            break;
        }
    }
    m_globalPos = message.window->mapToGlobal(pos);
    if (hit == m_active) {
        // Still moving over the same tool: the tip that shows stays, one not yet shown (or that
        // Qt took down on its own) waits for the pointer to rest.
        if (hit >= 0 && !(m_shown && QToolTip::isVisible()))
            m_restTimer.start();
        return;
    }
    hideTip();
    m_active = hit;
    if (hit >= 0)
        m_restTimer.start();
}

const ToolInfo *TooltipWindow::activeTool() const
{
    return m_active >= 0 ? &m_tools.at(m_active) : nullptr;
}

void TooltipWindow::showPendingTip()
{
    m_restTimer.stop();
    const ToolInfo *tool = activeTool();
    if (!tool || !tool->window || tool->text.isEmpty())
        return;
    QToolTip::showText(m_globalPos, tool->text, tool->window, tool->rect);
    m_shown = true;
}

void TooltipWindow::hideTip()
{
    m_restTimer.stop();
    if (m_shown)
        QToolTip::hideText();
    m_shown = false;
}

} // namespace platform::win
