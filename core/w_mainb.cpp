#include "core/w_mainb.h"

#include "controls/uo_pcibutton.h"
#include "core/frame_layout.h"
#include "core/m_main.h"
#include "core/w_main.h"
#include "platform/ui/controls.h"
#include "platform/ui/units.h"
#include "utility/globals.h"

#include <QLabel>
#include <QMdiArea>
#include <QTime>
#include <QTimerEvent>

using namespace platform::ui;

namespace {
QWidget *line(QWidget *parent, const QString &name, const QColor &colour)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    return w;
}
} // namespace

w_mainb::w_mainb() : Frame(QStringLiteral("w_mainb"))
{
    setWindowTitle(QStringLiteral("Pellamy2013-***医院"));
    setDesignSize(3182, 1816);
    setOpenCentered(true);
    setOpenMaximized(true);
    menu = std::make_unique<m_main>(this);
    setWindowListMenu(menu->windowMenu());
    QWidget *area = client();
    auto button = [area](const QString &name, const QString &text, const QString &up1, const QString &up2,
                         const QString &tip, int x) {
        auto *b = new uo_pcibutton(area, name, {up1, up2, tip, text});
        place(b, x, 12, 475, 132);
        return b;
    };
    uo_3 = button(QStringLiteral("uo_3"), QStringLiteral("计 算 器"), QStringLiteral("jsq.bmp"), QStringLiteral("jsq2.bmp"),
                  QStringLiteral("操作提示：计算器"), 1449);
    uo_6 = button(QStringLiteral("uo_6"), QStringLiteral("查询打印"), QStringLiteral("report.bmp"),
                  QStringLiteral("report2.bmp"), QStringLiteral("操作提示：查询打印"), 969);
    uo_login = button(QStringLiteral("uo_login"), QStringLiteral(" 登  录 "), QStringLiteral("xtdl.bmp"),
                      QStringLiteral("xtdl2.bmp"), QStringLiteral("操作提示：登录"), 18);
    st_date = staticText(area, QStringLiteral("st_date"), QString(), 64, 392, 663, 56);
    st_user = staticText(area, QStringLiteral("st_user"), QString(), 1627, 392, 923, 56);
    st_2 = staticText(area, QStringLiteral("st_2"), QStringLiteral("时间："), 731, 392, 206, 56);
    st_time = staticText(area, QStringLiteral("st_time"), QString(), 946, 392, 261, 56, {.color = QColor(0, 0, 255)});
    st_zt = staticText(area, QStringLiteral("st_zt"), QStringLiteral("未登录"), 1257, 392, 210, 56);
    uo_4 = button(QStringLiteral("uo_4"), QStringLiteral("新建收据"), QStringLiteral("gaiqian.bmp"),
                  QStringLiteral("gaiqian2.bmp"), QStringLiteral("操作提示：新建收据"), 489);
    ln_1 = line(area, QStringLiteral("ln_1"), QColor(160, 160, 164));
    ln_2 = line(area, QStringLiteral("ln_2"), Qt::white);
    ln_3 = line(area, QStringLiteral("ln_3"), QColor(160, 160, 164));
    ln_4 = line(area, QStringLiteral("ln_4"), Qt::white);
    st_1 = staticText(area, QStringLiteral("st_1"), QString(), 9, 8, 489, 144);
    st_3 = staticText(area, QStringLiteral("st_3"), QString(), 32, 364, 3456, 104, {.points = 8});
    st_3->setFrameShape(QFrame::Panel);
    st_3->setFrameShadow(QFrame::Sunken);
    st_1->lower();
    st_3->lower();
    // The buttons act on the main frame, whatever frame they sit on.
    QObject::connect(uo_login, &uo_pcibutton::clicked, [] { core::loginOrLogoff(); });
    QObject::connect(uo_4, &uo_pcibutton::clicked, [] { core::newReceipt(); });
    QObject::connect(uo_6, &uo_pcibutton::clicked, [] { core::queryAndPrint(); });
    QObject::connect(uo_3, &uo_pcibutton::clicked, [] { core::startCalculator(); });
}

w_mainb::~w_mainb() = default;

void w_mainb::open()
{
    core::setSharedColours();
    core::fillBackground({st_1, st_3, st_user, client(), st_date, st_2, st_time, st_zt}, gl_color);
    ad_date = QDate::currentDate();
    st_date->setText(w_main::dateLine(ad_date));
    m_clock = startTimer(1000);
}

void w_mainb::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_clock)
        st_time->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    else
        Frame::timerEvent(event);
}

void w_mainb::layoutClient()
{
    if (isMinimized())
        return;
    const QSize outer = pixelsToUnits(frameGeometry().size());
    const QSize work = pixelsToUnits(client()->size());
    const core::FrameLayout l = core::alternateFrameLayout(outer.width(), outer.height(), work.width(), work.height());
    const struct { QWidget *line; int y; } lines[] = {{ln_1, 4}, {ln_2, 8}, {ln_3, 152}, {ln_4, 156}};
    for (const auto &ln : lines)
        place(ln.line, l.lineX1, ln.y, l.lineX2 - l.lineX1, 4);
    place(st_1, 9, 8, l.panelWidth, 144);
    mdiArea()->setGeometry(unitsToPixels(l.mdi));
    const struct { QLabel *text; int x, width; } row[] = {
        {st_date, 64, 663}, {st_2, 731, 206}, {st_time, 946, 261}, {st_zt, 1257, 210}, {st_user, 1627, 923}};
    for (const auto &t : row)
        place(t.text, t.x, l.statusY, t.width, 56);
    place(st_3, 32, l.stripY, l.stripWidth, 104);
}
