#include "core/w_main.h"

#include "controls/uo_pcibutton.h"
#include "core/frame_layout.h"
#include "core/m_main.h"
#include "core/settings.h"
#include "platform/browser/browser_pane.h"
#include "platform/dataview/definition.h"
#include "platform/os/files.h"
#include "platform/os/ini.h"
#include "platform/ui/controls.h"
#include "platform/win/picture.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/halt.h"
#include "platform/ui/units.h"
#include "utility/globals.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QWindowStateChangeEvent>

#include <algorithm>

using namespace platform::ui;
using platform::dataview::toQColor;

class FrameLine : public QWidget {
public:
    FrameLine(QWidget *parent, const QString &name, const QColor &colour, int y) : QWidget(parent), y(y)
    {
        setObjectName(name);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        setAutoFillBackground(true);
    }
    int y;  // layout units; the thickness of 4 units is one pixel row
};

namespace {
QPointer<w_main> frameInstance;


uo_pcibutton *toolbarButton(QWidget *parent, const QString &name, const QString &text, const QString &up1,
                            const QString &up2, const QString &tip, int x)
{
    auto *b = new uo_pcibutton(parent, name, {up1, up2, tip, text});
    place(b, x, 60, 475, 132);
    return b;
}
} // namespace

w_main *theFrame() { return frameInstance; }

void core::setSharedColours()
{
    gl_color = 247 + 256L * 245 + 65536L * 230;
    gl_dwtitlecolor = 247 + 256L * 246 + 65536L * 241;
    gl_dweditcolor = 255 + 256L * 255 + 65536L * 255;
    gl_choosecolor = 255 + 256L * 253 + 65536L * 238;
}

void core::fillBackground(std::initializer_list<QWidget *> controls, long colour)
{
    for (QWidget *w : controls) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, toQColor(colour));
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

w_main::w_main() : Frame(QStringLiteral("w_main"))
{
    frameInstance = this;
    setWindowTitle(QStringLiteral("Pellamy2013"));
    setDesignSize(3255, 2176);
    setOpenCentered(true);
    setOpenMaximized(true);
    const QString icon = platform::win::findPicture(QStringLiteral("Quillon.ico"));
    if (!icon.isEmpty())
        setWindowIcon(QIcon(icon));
    menu = std::make_unique<m_main>(this);
    setWindowListMenu(menu->windowMenu());

    QWidget *area = client();
    mdiArea()->setObjectName(QStringLiteral("mdi_1"));
    auto pane = [area](const QString &name, int x, int y, int w, int h) {
        auto *p = new platform::browser::BrowserPane(name, area);
        place(p, x, y, w, h);
        return p;
    };
    // Created in the frame's order; later ones lie in front of earlier ones.
    ole_title2 = pane(QStringLiteral("ole_title2"), 6299, 8, 2139, 240);
    ole_bottom = pane(QStringLiteral("ole_bottom"), 1728, 372, 992, 100);
    ole_count = pane(QStringLiteral("ole_count"), 1961, 104, 718, 140);
    dw_2.setDataObject(QStringLiteral("d_listdw"));
    uo_3 = toolbarButton(area, QStringLiteral("uo_3"), QStringLiteral("计 算 器"), QStringLiteral("jsq.bmp"),
                         QStringLiteral("jsq2.bmp"), QStringLiteral("操作提示：计算器"), 1449);
    uo_6 = toolbarButton(area, QStringLiteral("uo_6"), QStringLiteral("查询打印"), QStringLiteral("report.bmp"),
                         QStringLiteral("report2.bmp"), QStringLiteral("操作提示：查询打印"), 969);
    dw_1.setDataObject(QStringLiteral("dw_xtcs"));
    uo_login = toolbarButton(area, QStringLiteral("uo_login"), QStringLiteral(" 登  录 "), QStringLiteral("xtdl.bmp"),
                             QStringLiteral("xtdl2.bmp"), QStringLiteral("操作提示：登录"), 18);
    const TextStyle status;
    st_date = staticText(area, QStringLiteral("st_date"), QString(), 64, 392, 663, 56, status);
    st_user = staticText(area, QStringLiteral("st_user"), QString(), 946, 392, 718, 56, status);
    st_2 = staticText(area, QStringLiteral("st_2"), QStringLiteral("时间："), 731, 392, 206, 56, status);
    st_2->hide();
    st_time = staticText(area, QStringLiteral("st_time"), QString(), 946, 392, 261, 56, {.color = QColor(0, 0, 255)});
    st_time->hide();
    st_zt = staticText(area, QStringLiteral("st_zt"), QStringLiteral("未登录"), 750, 392, 210, 56, status);
    uo_4 = toolbarButton(area, QStringLiteral("uo_4"), QStringLiteral("新建收据"), QStringLiteral("gaiqian.bmp"),
                         QStringLiteral("gaiqian2.bmp"), QStringLiteral("操作提示：新建收据"), 489);
    ln_1 = new FrameLine(area, QStringLiteral("ln_1"), QColor(160, 160, 164), 4);
    ln_2 = new FrameLine(area, QStringLiteral("ln_2"), Qt::white, 8);
    ln_3 = new FrameLine(area, QStringLiteral("ln_3"), QColor(160, 160, 164), 252);
    ln_4 = new FrameLine(area, QStringLiteral("ln_4"), Qt::white, 256);
    st_1 = staticText(area, QStringLiteral("st_1"), QString(), 9, 12, 489, 232, status);
    st_3 = staticText(area, QStringLiteral("st_3"), QString(), 32, 364, 3456, 104, {.points = 8});
    st_3->setFrameShape(QFrame::Panel);
    st_3->setFrameShadow(QFrame::Sunken);
    ole_hide = pane(QStringLiteral("ole_hide"), 1989, 56, 992, 136);
    ole_config = pane(QStringLiteral("ole_config"), 1975, 84, 992, 136);
    ole_title = pane(QStringLiteral("ole_title"), 1957, 8, 4343, 240);
    // The two pages shown here are banners cut to their panes: a scroll bar would only eat a line.
    for (auto *banner : {ole_title, ole_bottom})
        banner->setScrollBarsShown(false);

    // Stacking: the panel and the strip behind what stands on them; ole_title over the covered panes.
    st_1->lower();
    st_3->lower();
    ole_title->raise();
    for (QWidget *w : {static_cast<QWidget *>(st_date), static_cast<QWidget *>(st_user), static_cast<QWidget *>(st_zt),
                       static_cast<QWidget *>(ole_bottom)})
        w->raise();

    QObject::connect(uo_login, &uo_pcibutton::clicked, [] { core::loginOrLogoff(); });
    QObject::connect(uo_4, &uo_pcibutton::clicked, [] { core::newReceipt(); });
    QObject::connect(uo_6, &uo_pcibutton::clicked, [] { core::queryAndPrint(); });
    QObject::connect(uo_3, &uo_pcibutton::clicked, [] { core::startCalculator(); });
    core::setLoginIndicators(this);
}

w_main::~w_main()
{
    if (core::loginIndicators() == this)
        core::setLoginIndicators(nullptr);
}

QString w_main::dateLine(const QDate &day)
{
    static const QString names[] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    // Qt counts Monday 1 .. Sunday 7; the names run from Sunday.
    return QStringLiteral("日期：") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 星期")
           + names[day.dayOfWeek() % 7];
}

void w_main::open()
{
    core::setSharedColours();
    core::fillBackground({st_1, st_3, st_user, client(), st_date, st_2, st_time, st_zt}, gl_color);
    ad_date = QDate::currentDate();
    st_date->setText(dateLine(ad_date));
    post<&w_main::ue_opened>();
}

void w_main::ue_opened()
{
    profile = QStringLiteral("Quillon.ini");
    if (platform::os::fileExists(profile))
        as_jqqz = platform::os::iniRead(profile, QStringLiteral("Option"), QStringLiteral("bs"), QString());
    as_ptsf = QStringLiteral("普通收费");
    as_hzyl = QStringLiteral("合作医疗");
    as_mz = QStringLiteral("门诊");
    as_zy = QStringLiteral("住院");
    as_jz = QStringLiteral("急诊");
    // Settings that cannot be read would leave the password or the printer silently unset. A
    // start that reaches no database has failed: its status says so to whoever started it.
    const QString settingsProblem = core::checkSettingsAtStart();
    if (!settingsProblem.isEmpty()) {
        messageBox(QStringLiteral("错误提示"), settingsProblem, StopSign);
        haltImmediately(1);
        return;
    }
    sqlca.DBMS = QStringLiteral("ODBC");
    sqlca.AutoCommit = false;
    sqlca.DBParm = QStringLiteral("ConnectString='DSN=Quillon'");
    core::useDataSourceSettings(sqlca);
    // The database is quillon-dbinit's to make; a file missing here is named, not made empty.
    sqlca.CreatesDatabaseFile = false;
    sqlca.connect();
    if (sqlca.SQLCode != 0) {
        messageBox(QStringLiteral("错误提示"), sqlca.SQLErrText, StopSign);
        haltImmediately(1);
        return;
    }
    // The panes show once the connection and the unit settings are in place.
    post<&w_main::ue_getggconfig>();
    dw_2.setTransaction(&sqlca);
    if (dw_2.retrieve() > 0) {
        auto whole = [this](const char *column) {
            const QVariant v = dw_2.getItem(1, QString::fromLatin1(column));
            return int(v.toDouble());  // any fraction dropped
        };
        // A NULL setting stays no value: a NULL mrlx is not the 0 that means 合作医疗.
        auto wholeOrNone = [this, &whole](const char *column) -> std::optional<int> {
            if (dw_2.getItem(1, QString::fromLatin1(column)).isNull())
                return std::nullopt;
            return whole(column);
        };
        s_adwmc = dw_2.getItemString(1, QStringLiteral("dwmc"));
        s_ayylx = dw_2.getItemString(1, QStringLiteral("xylx"));
        i_axsw = whole("xsw");
        ai_mrlx = wholeOrNone("mrlx");
        ai_iflxh = wholeOrNone("iflxh");
        ai_ifrq = wholeOrNone("ifrq");
    }
}

void w_main::ue_getggconfig()
{
    if (platform::os::fileExists(mrwz_title))
        ole_title->navigate(mrwz_title);
    if (platform::os::fileExists(mrwz_bottom))
        ole_bottom->navigate(mrwz_bottom);
}

bool w_main::hasActiveSheet() const { return activeSheet() != nullptr; }

void w_main::showLoggedIn()
{
    st_user->setText(core::loggedInStatusText());
    st_zt->setText(QStringLiteral("已登录"));
    layoutClient();
    uo_login->s_text = QStringLiteral("注销用户");
    uo_login->ue_flash();
    menu->item(QStringLiteral("m_denglu"))->setEnabled(false);
    menu->item(QStringLiteral("m_zhuxiao"))->setEnabled(true);
}

void w_main::showLoggedOut()
{
    st_user->setText(QString());
    st_zt->setText(QStringLiteral("未登录"));
    layoutClient();
    uo_login->s_text = QStringLiteral("系统登录");
    uo_login->ue_flash();
    menu->item(QStringLiteral("m_denglu"))->setEnabled(true);
    menu->item(QStringLiteral("m_zhuxiao"))->setEnabled(false);
}

void w_main::changeEvent(QEvent *event)
{
    Frame::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        layoutClient();
}

void w_main::layoutClient()
{
    if (isMinimized())
        return;
    // The strip's offsets from the outer height suit a frame whose title bar, menu bar and borders
    // take 236 units together. Measured from the work space with that allowance, the strip lies on
    // the bottom edge of the client area, below the end of mdi_1, whatever this desktop draws around
    // the frame (a window manager's title bar or, without one, nothing).
    constexpr int kDesignedChrome = 236;
    const QSize work = pixelsToUnits(client()->size());
    const int outerWidth = pixelsToUnits(frameGeometry().size()).width();
    const core::FrameLayout l =
        core::mainFrameLayout(outerWidth, work.height() + kDesignedChrome, work.width(), work.height());
    for (FrameLine *line : {ln_1, ln_2, ln_3, ln_4})
        place(line, l.lineX1, line->y, l.lineX2 - l.lineX1, 4);
    place(st_1, 9, 12, l.panelWidth, 232);
    // The title page lays itself out across the pane: the pane ends inside the frame, so that the
    // right-hand part of the page shows on narrower screens too.
    constexpr int kTitleX = 1957, kTitleWidth = 4343;
    place(ole_title, kTitleX, 8, std::clamp(work.width() - kTitleX - 9, 0, kTitleWidth), 240);
    mdiArea()->setGeometry(unitsToPixels(l.mdi));
    // The user's line is as wide as its text in its font ("工号：999   姓名：系统管理员" does not fit
    // the designed 718); the bottom pane then starts after it and keeps its right edge.
    constexpr int kUserX = 946, kUserWidth = 718, kPaneX = 1728;
    const int userText = st_user->fontMetrics().horizontalAdvance(st_user->text() + QLatin1Char(' '));
    const int userWidth = std::max(kUserWidth, pixelsToUnitsX(userText + st_user->margin() * 2));
    const int paneX = std::max(kPaneX, kUserX + userWidth + (kPaneX - kUserX - kUserWidth));
    const struct { QLabel *text; int x, width; } row[] = {
        {st_date, 64, 663}, {st_2, 731, 206}, {st_time, kUserX, 261}, {st_zt, 750, 210}, {st_user, kUserX, userWidth}};
    for (const auto &t : row)
        place(t.text, t.x, l.statusY, t.width, 56);
    place(st_3, 32, l.stripY, l.stripWidth, 104);
    place(ole_bottom, paneX, l.bottomPaneY, std::max(l.bottomPaneWidth - (paneX - kPaneX), 0), 100);
}
