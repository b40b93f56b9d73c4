#include "controls/uo_tooltip.h"

#include "controls/st_rect.h"
#include "platform/text/gbk.h"
#include "platform/win/messages.h"

#include <QWidget>

using namespace platform::win;

uo_tooltip::uo_tooltip() : hwndtt(std::make_unique<TooltipWindow>()) {}

uo_tooltip::~uo_tooltip() = default;

int uo_tooltip::controlregister(QWidget *controlobject, const QString &tip, int flag)
{
    ToolInfo toolinfo;
    toolinfo.flags = static_cast<quint32>(flag);
    toolinfo.window = controlobject;
    // The cut keeps a double-byte character whole rather than leaving half of it behind.
    toolinfo.text = platform::text::leftBytes(tip, tipBytes);
    st_rect lrect;
    if (controlobject) {
        lrect.right = controlobject->width();
        lrect.bottom = controlobject->height();
    }
    toolinfo.rect = lrect.toQRect();

    if (hwndtt && controlobject) {
        if (const ToolInfo *known = hwndtt->toolOf(controlobject)) {
            toolinfo.id = known->id;
            hwndtt->updateTool(toolinfo);
            return static_cast<int>(toolinfo.id);
        }
    }
    toolinfo.id = static_cast<quint32>(toolid);
    ++toolid;
    if (!hwndtt || !hwndtt->addTool(toolinfo))
        return -1;
    return static_cast<int>(toolid - 1);
}

void uo_tooltip::showtip(QWidget *controlobject, const Message &message)
{
    if (!hwndtt)
        return;
    hwndtt->relayEvent({controlobject, message::MouseMove, message.wparam, message.lparam});
}
