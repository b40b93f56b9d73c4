#pragma once

#include "platform/win/messages.h"
#include "platform/win/tooltip_window.h"

#include <QFont>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class QWidget;

// Owns one tooltip window and registers controls with it as tools, one tip text each. The
// window's look (title and icon, colours, width limit, font) is shared by all its tools. The
// window is made by the first of_controlregister; before that, every other operation has
// nothing to act on.
class n_tooltip {
public:
    static constexpr int ttf_subclass = 0x10;
    static constexpr int ttf_track = 0x20;
    static constexpr int tts_balloon = 0x40;
    static constexpr int tti_none = 0;
    static constexpr int tti_info = 1;
    static constexpr int tti_warning = 2;
    static constexpr int tti_error = 3;
    // The tip of a new tool, and the text a tool is given later, are cut to these many GBK bytes
    // (a double-byte character that would not fit whole is left out).
    static constexpr int addTextBytes = 120;
    static constexpr int setTextBytes = 255;

    n_tooltip();
    ~n_tooltip();
    n_tooltip(const n_tooltip &) = delete;
    n_tooltip &operator=(const n_tooltip &) = delete;

    // Makes the window when there is none (balloon tips for tipstyle 0), applies width,
    // colours and title to the whole window, and adds controlobject as a tool with tip.
    // Returns the new tool's id, or -1 when the window refused it.
    int of_controlregister(QWidget *controlobject, std::optional<int> tipstyle, const QString &tip, int title,
                           const QString &titlename, int maxwidth, qint32 bkcolor, qint32 textcolor);
    // Adds a tool; ai_flags is not read. The id, or -1 (after an "Error" box) when refused.
    int of_addtool(QWidget *ado_object, const QString &as_tiptext, int ai_flags);
    // Always 1.
    int of_removetool(QWidget *ado_object, int ai_toolid);
    void of_settiptext(QWidget *ado_object, qint32 al_uid, const QString &as_tiptext);
    // Pixels in the control's own coordinates, right and bottom outside.
    void of_updatetiprect(QWidget *ado_object, qint32 al_uid, qint32 al_left, qint32 al_top, qint32 al_right,
                          qint32 al_bottom);
    void of_settrack(QWidget *ado_object, int ai_uid, std::optional<bool> ab_status);
    // Screen pixels where a tracking tip shows.
    void of_settipposition(int ai_x, int ai_y);
    void of_settiptitle(int ai_icon, const QString &as_title);
    // RGB colour values (red in the low byte).
    void of_settiptextcolor(qint32 aul_color);
    void of_settipbkcolor(qint32 aul_color);
    // Layout units.
    void of_setmaxwidth(qint32 al_maxwidth);
    void of_setfont(const QFont &hfont);
    // The window's font; the default font when there is no window or none was set.
    QFont of_getfont() const;
    // Relays a mouse message that ado_object received to its tool.
    void of_relaymsg(QWidget *ado_object, const platform::win::Message &message);

    // The tooltip window; null until of_controlregister makes it.
    std::unique_ptr<platform::win::TooltipWindow> hwndtt;
    long toolid = 1;

private:
    template <class Change>
    void changeSettings(Change change);
    template <class Change>
    void changeTool(QWidget *ado_object, qint32 al_uid, Change change);
};
