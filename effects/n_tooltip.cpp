#include "effects/n_tooltip.h"

#include "effects/nvo_transparent.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"
#include "platform/win/messages.h"

#include <QWidget>

using namespace platform::win;

n_tooltip::n_tooltip() = default;

n_tooltip::~n_tooltip() = default;

template <class Change>
void n_tooltip::changeSettings(Change change)
{
    if (!hwndtt)
        return;
    TooltipSettings settings = hwndtt->settings();
    change(settings);
    hwndtt->setSettings(settings);
}

int n_tooltip::of_controlregister(QWidget *controlobject, std::optional<int> tipstyle, const QString &tip, int title,
                                  const QString &titlename, int maxwidth, qint32 bkcolor, qint32 textcolor)
{
    if (!hwndtt) {
        hwndtt = std::make_unique<TooltipWindow>();
        changeSettings([&](TooltipSettings &s) { s.balloon = tipstyle == 0; });
    }
    of_setmaxwidth(maxwidth);
    of_settipbkcolor(bkcolor);
    of_settiptextcolor(textcolor);
    of_settiptitle(title, titlename);
    return of_addtool(controlobject, tip, 0);
}

int n_tooltip::of_addtool(QWidget *ado_object, const QString &as_tiptext, int)
{
    ToolInfo toolinfo;
    toolinfo.flags = ttf_subclass;
    toolinfo.window = ado_object;
    toolinfo.id = static_cast<quint32>(toolid);
    // A refused tool uses up its id too.
    ++toolid;
    toolinfo.text = platform::text::leftBytes(as_tiptext, addTextBytes);
    if (ado_object)
        toolinfo.rect = ado_object->rect();
    if (!hwndtt || !hwndtt->addTool(toolinfo)) {
        platform::ui::messageBox(QStringLiteral("错误提示"), QStringLiteral("无法在提示窗口中登记对象！"),
                                 platform::ui::StopSign);
        return -1;
    }
    return static_cast<int>(toolinfo.id);
}

int n_tooltip::of_removetool(QWidget *ado_object, int ai_toolid)
{
    if (hwndtt)
        hwndtt->removeTool(ado_object, static_cast<quint32>(ai_toolid));
    return 1;
}

template <class Change>
void n_tooltip::changeTool(QWidget *ado_object, qint32 al_uid, Change change)
{
    if (!hwndtt)
        return;
    const ToolInfo *known = hwndtt->tool(ado_object, static_cast<quint32>(al_uid));
    if (!known)
        return;
    ToolInfo changed = *known;
    change(changed);
    hwndtt->updateTool(changed);
}

void n_tooltip::of_settiptext(QWidget *ado_object, qint32 al_uid, const QString &as_tiptext)
{
    changeTool(ado_object, al_uid,
               [&](ToolInfo &tool) { tool.text = platform::text::leftBytes(as_tiptext, setTextBytes); });
}

void n_tooltip::of_updatetiprect(QWidget *ado_object, qint32 al_uid, qint32 al_left, qint32 al_top, qint32 al_right,
                                 qint32 al_bottom)
{
    changeTool(ado_object, al_uid,
               [&](ToolInfo &tool) { tool.rect = QRect(QPoint(al_left, al_top), QPoint(al_right - 1, al_bottom - 1)); });
}

void n_tooltip::of_settrack(QWidget *ado_object, int ai_uid, std::optional<bool> ab_status)
{
    if (hwndtt)
        hwndtt->setTracking(ado_object, static_cast<quint32>(ai_uid), ab_status.value_or(false));
}

void n_tooltip::of_settipposition(int ai_x, int ai_y)
{
    changeSettings([&](TooltipSettings &s) { s.trackPosition = QPoint(ai_x, ai_y); });
}

void n_tooltip::of_settiptitle(int ai_icon, const QString &as_title)
{
    changeSettings([&](TooltipSettings &s) {
        s.titleIcon = ai_icon;
        s.title = as_title;
    });
}

void n_tooltip::of_settiptextcolor(qint32 aul_color)
{
    changeSettings([&](TooltipSettings &s) { s.text = nvo_transparent::colourOf(aul_color); });
}

void n_tooltip::of_settipbkcolor(qint32 aul_color)
{
    changeSettings([&](TooltipSettings &s) { s.background = nvo_transparent::colourOf(aul_color); });
}

void n_tooltip::of_setmaxwidth(qint32 al_maxwidth)
{
    changeSettings([&](TooltipSettings &s) { s.maxWidth = platform::ui::unitsToPixelsX(al_maxwidth); });
}

void n_tooltip::of_setfont(const QFont &hfont)
{
    changeSettings([&](TooltipSettings &s) {
        s.font = hfont;
        s.fontSet = true;
    });
}

QFont n_tooltip::of_getfont() const
{
    return hwndtt ? hwndtt->settings().font : QFont();
}

void n_tooltip::of_relaymsg(QWidget *ado_object, const Message &message)
{
    if (!hwndtt)
        return;
    hwndtt->relayEvent({ado_object, message::MouseMove, message.wparam, message.lparam});
}
