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

int TooltipWindow::indexOf(const QWidget *window, quint32 id) const
{
    for (qsizetype i = 0; i < m_tools.size(); ++i) {
        const ToolInfo &known = m_tools.at(i);
        if (window && known.window == window && known.id == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool TooltipWindow::updateTool(const ToolInfo &tool)
{
    const int i = indexOf(tool.window, tool.id);
    if (i < 0)
        return false;
    ToolInfo &known = m_tools[i];
    known.rect = tool.rect;
    known.text = tool.text;
    if ((i == m_active || i == m_tracked) && m_shown)
        showPendingTip();
    return true;
}

bool TooltipWindow::removeTool(const QWidget *window, quint32 id)
{
    const int i = indexOf(window, id);
    if (i < 0)
        return false;
    if (i == m_active || i == m_tracked)
        hideTip();
    // The indexes behind the removed tool move down by one.
    auto follow = [i](int &index) {
        if (index == i)
            index = -1;
        else if (index > i)
            --index;
    };
    follow(m_active);
    follow(m_tracked);
    m_tools.removeAt(i);
    return true;
}

const ToolInfo *TooltipWindow::tool(const QWidget *window, quint32 id) const
{
    const int i = indexOf(window, id);
    return i >= 0 ? &m_tools.at(i) : nullptr;
}

void TooltipWindow::setSettings(const TooltipSettings &settings)
{
    const bool moved = settings.trackPosition != m_settings.trackPosition;
    m_settings = settings;
    if (m_tracked >= 0 && moved)
        m_globalPos = m_settings.trackPosition;
    if (m_shown)
        showPendingTip();
}

bool TooltipWindow::setTracking(const QWidget *window, quint32 id, bool on)
{
    const int i = indexOf(window, id);
    if (i < 0)
        return false;
    if (!on) {
        if (i == m_tracked) {
            m_tracked = -1;
            hideTip();
        }
        return true;
    }
    hideTip();
    m_tracked = i;
    m_globalPos = m_settings.trackPosition;
    showPendingTip();
    return true;
}

const ToolInfo *TooltipWindow::trackedTool() const
{
    return m_tracked >= 0 ? &m_tools.at(m_tracked) : nullptr;
}

QString TooltipWindow::tipText(const ToolInfo &tool) const
{
    if (m_settings.title.isEmpty() && !m_settings.background.isValid() && !m_settings.text.isValid()
        && m_settings.maxWidth < 0)
        return tool.text;
    // Rich text carries the title, the colours and the width limit of this window's tips only.
    QString style;
    if (m_settings.background.isValid())
        style += QStringLiteral("background-color:%1;").arg(m_settings.background.name());
    if (m_settings.text.isValid())
        style += QStringLiteral("color:%1;").arg(m_settings.text.name());
    QString html = QStringLiteral("<table style=\"%1\"").arg(style);
    if (m_settings.maxWidth >= 0)
        html += QStringLiteral(" width=\"%1\"").arg(m_settings.maxWidth);
    html += QStringLiteral("><tr><td>");
    if (!m_settings.title.isEmpty())
        html += QStringLiteral("<b>%1</b><br>").arg(m_settings.title.toHtmlEscaped());
    html += tool.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    html += QStringLiteral("</td></tr></table>");
    return html;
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
    // A tracking tip stays where it was put, whatever the pointer does.
    if (m_tracked >= 0)
        return;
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
    const int i = m_tracked >= 0 ? m_tracked : m_active;
    return i >= 0 ? &m_tools.at(i) : nullptr;
}

void TooltipWindow::showPendingTip()
{
    m_restTimer.stop();
    const ToolInfo *tool = activeTool();
    if (!tool || !tool->window || tool->text.isEmpty())
        return;
    if (m_settings.fontSet)
        QToolTip::setFont(m_settings.font);
    QToolTip::showText(m_globalPos, tipText(*tool), tool->window, m_tracked >= 0 ? QRect() : tool->rect);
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
