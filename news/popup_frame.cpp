#include "news/popup_frame.h"

#include "effects/placement.h"
#include "effects/u_statictext.h"
#include "effects/uo_pcibuttonmin2.h"
#include "platform/browser/browser_pane.h"
#include "platform/os/program_files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/units.h"
#include "platform/win/capture.h"
#include "platform/win/messages.h"
#include "platform/win/picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

using platform::ui::pixelsToUnits;
using platform::ui::unitsToPixels;

namespace news {

namespace {

// The two command buttons every pop-up carries, never shown.
const QRect cb_4Design(2560, 0, 110, 96);
const QRect cb_1Design(2450, 0, 110, 96);
const QRect cb_3Design(1317, 1312, 402, 112);
const QRect cb_2Design(731, 1312, 402, 112);

QFont arial10()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    return font;
}

// A press over a control belongs to the control: only the window's own surface drags it.
void keepMouse(QWidget *control)
{
    control->setAttribute(Qt::WA_NoMousePropagation);
}

} // namespace

PopupFrame::PopupFrame(const PopupSettings &settings, const QString &parameter)
    : Window(settings.name), m_settings(settings), m_parameter(parameter)
{
    setWindowTitle(settings.title);
    setDesignSize(settings.designSize.width(), settings.designSize.height());
    createControls();
}

PopupFrame::~PopupFrame() = default;

void PopupFrame::createControls()
{
    const auto pictureButton = [this](const QString &name, const PopupSettings::PictureButton &design) {
        auto *button = new uo_pcibuttonmin2(this, name, {design.up1, design.up2, QString(), design.tag, QString()});
        button->setGeometry(unitsToPixels(design.geometry));
        keepMouse(button);
        return button;
    };
    const auto commandButton = [this](const QString &name, const QRect &design, const QString &text) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(name);
        button->setFont(arial10());
        button->setGeometry(unitsToPixels(design));
        keepMouse(button);
        return button;
    };

    if (m_settings.uo_1) {
        uo_1 = pictureButton(QStringLiteral("uo_1"), *m_settings.uo_1);
        connect(uo_1, &uo_pcibuttonmin2::clicked, this, [this] { showMinimized(); });
    }
    uo_2 = pictureButton(QStringLiteral("uo_2"), m_settings.uo_2);
    connect(uo_2, &uo_pcibuttonmin2::clicked, this, [this] { close(); });

    st_1 = new u_statictext(this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setGeometry(unitsToPixels(m_settings.st_1.geometry));
    QFont song(QStringLiteral("宋体"));
    song.setPointSize(m_settings.st_1.points);
    song.setWeight(QFont::Weight(m_settings.st_1.weight));
    st_1->setFont(song);
    QPalette text = st_1->palette();
    text.setColor(QPalette::WindowText, Qt::black);
    st_1->setPalette(text);
    st_1->setCursor(Qt::PointingHandCursor);
    st_1->setText(m_settings.st_1.text);
    keepMouse(st_1);

    cb_4 = commandButton(QStringLiteral("cb_4"), cb_4Design, QString());
    cb_4->hide();
    connect(cb_4, &QPushButton::clicked, this, guard(QStringLiteral("cb_4"), QStringLiteral("clicked"), [this] { close(); }));

    ole_1 = new platform::browser::BrowserPane(QStringLiteral("ole_1"), this);
    ole_1->setGeometry(unitsToPixels(m_settings.ole_1));
    keepMouse(ole_1);

    if (m_settings.testButtons) {
        cb_3 = commandButton(QStringLiteral("cb_3"), cb_3Design, QStringLiteral("none"));
        connect(cb_3, &QPushButton::clicked, this,
                guard(QStringLiteral("cb_3"), QStringLiteral("clicked"), [this] { cb_3_clicked(); }));
        cb_2 = commandButton(QStringLiteral("cb_2"), cb_2Design, QStringLiteral("none"));
        connect(cb_2, &QPushButton::clicked, this,
                guard(QStringLiteral("cb_2"), QStringLiteral("clicked"), [this] { cb_2_clicked(); }));
    }

    cb_1 = commandButton(QStringLiteral("cb_1"), cb_1Design, QString());
    cb_1->hide();
    connect(cb_1, &QPushButton::clicked, this,
            guard(QStringLiteral("cb_1"), QStringLiteral("clicked"), [this] { showMinimized(); }));

    p_1 = new platform::win::PictureBox(this);
    p_1->setObjectName(QStringLiteral("p_1"));
    // A picture that cannot be found leaves the control at its design size.
    p_1->setGeometry(unitsToPixels(QRect(QPoint(0, 0), m_settings.pictureDesignSize)));
    p_1->hide();
    p_1->setPictureName(m_settings.picture);

    // Later in the list lies higher: the test buttons cover the pane they act on.
    for (const QString &name : m_settings.controlOrder) {
        if (QWidget *control = findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
            control->raise();
    }
}

QList<QWidget *> PopupFrame::controlList() const
{
    QList<QWidget *> list;
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (control && m_settings.controlOrder.contains(control->objectName()))
            list.append(control);
    }
    return list;
}

void PopupFrame::setVisible(bool visible)
{
    // The open event runs before the window is first displayed, so that it appears already
    // placed, frameless and shaped.
    if (visible && !m_opened) {
        m_opened = true;
        platform::ui::guarded(name(), name(), QStringLiteral("open"), [this] { open(); });
    }
    Window::setVisible(visible);
}

void PopupFrame::showEvent(QShowEvent *event)
{
    // The open event has run already (setVisible); the window layer must not run it again.
    QWidget::showEvent(event);
}

void PopupFrame::place()
{
    switch (m_settings.placement) {
    case PopupSettings::Placement::Centre:
    case PopupSettings::Placement::CentreProperty:
        gf_center_window(this);
        break;
    case PopupSettings::Placement::RightDown:
        gf_rightdown_window(this);
        break;
    case PopupSettings::Placement::DesignPosition:
        move(0, 0);
        break;
    }
}

void PopupFrame::open()
{
    place();
    uo_showtitlebar = std::make_unique<nvo_showtitlebar>();
    uo_drawroundrectwin = std::make_unique<nvo_drawroundrectwin>();
    const QString artwork = platform::os::findProgramFile(m_settings.artwork);
    il_bgbmp = artwork.isEmpty() ? QPixmap() : QPixmap(artwork);
    il_bgbmp_width = quint32(il_bgbmp.width());
    il_bgbmp_height = quint32(il_bgbmp.height());
    uo_showtitlebar->of_showorhidetitlebar(false, this);
    uo_showtitlebar->of_setwinborder(3, this);
    // Shaped for the design size; the smaller final size keeps this region.
    uo_drawroundrectwin->of_drawroundrect(this, 80);
    is_mrwz = m_parameter;
    if (m_settings.topmost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (m_settings.postOpened)
        post<&PopupFrame::ue_opened>();
    else
        trigger<&PopupFrame::ue_opened>();
}

void PopupFrame::ue_opened()
{
    // The picture's size in units is the window's, taken without conversion.
    resize(p_1->size());
    fitControls();
    if (m_settings.showAddress)
        platform::ui::messageBox(QString(), is_mrwz);
    // An empty or unusable address leaves the pane blank, and without an engine.
    ole_1->navigate(is_mrwz);
    ib_redraw = true;
    // Redrawing is switched on once, here: switching it on repaints the window, so doing it from
    // the paint handling would paint again without end.
    setUpdatesEnabled(true);
}

void PopupFrame::fitControls()
{
    if (!m_settings.layoutFor)
        return;
    const QSize final = pixelsToUnits(size());
    const int dx = final.width() - m_settings.layoutFor->width();
    const int dy = final.height() - m_settings.layoutFor->height();
    const auto alongRightEdge = [dx](QWidget *control, const QRect &design) {
        if (control)
            control->setGeometry(unitsToPixels(design.translated(dx, 0)));
    };
    if (m_settings.uo_1)
        alongRightEdge(uo_1, m_settings.uo_1->geometry);
    alongRightEdge(uo_2, m_settings.uo_2.geometry);
    alongRightEdge(cb_4, cb_4Design);
    alongRightEdge(cb_1, cb_1Design);
    const QRect pane = m_settings.ole_1;
    ole_1->setGeometry(unitsToPixels(
        QRect(pane.topLeft(), QSize(qMax(0, pane.width() + dx), qMax(0, pane.height() + dy)))));
}

QList<QPoint> PopupFrame::artworkTiles(QSize artwork, QSize window)
{
    QList<QPoint> tiles;
    if (artwork.width() <= 0 || artwork.height() <= 0)
        return tiles;
    // Both loops test at their end: one copy at least, and one starting on the far edge.
    int y = 0;
    do {
        int x = 0;
        do {
            tiles.append(QPoint(x, y));
            x += artwork.width();
        } while (x <= window.width());
        y += artwork.height();
    } while (y <= window.height());
    return tiles;
}

void PopupFrame::paintEvent(QPaintEvent *)
{
    ue_paint();
}

long PopupFrame::ue_paint()
{
    QPainter painter(this);
    wf_draw_caption(painter);
    return 0;
}

void PopupFrame::wf_draw_caption(QPainter &painter)
{
    m_lastPaintTiles = 0;
    if (!isVisible() || isMinimized())
        return;
    const QList<QPoint> tiles = artworkTiles(il_bgbmp.size(), frameGeometry().size());
    for (const QPoint &at : tiles)
        painter.drawPixmap(at, il_bgbmp);
    m_lastPaintTiles = int(tiles.size());
}

void PopupFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    Window::mousePressEvent(event);
}

void PopupFrame::mouseMoveEvent(QMouseEvent *event)
{
    m_lastGlobal = event->globalPosition().toPoint();
    // A release that went elsewhere ends the drag all the same.
    if (m_dragging && !(event->buttons() & Qt::LeftButton))
        m_dragging = false;
    if (m_dragging) {
        move(pos() + (m_lastGlobal - m_dragAnchor));
        m_dragAnchor = m_lastGlobal;
        return;
    }
    mousemove(platform::win::mouseKeyFlags(event->buttons(), event->modifiers()), event->position().toPoint().x(),
              event->position().toPoint().y());
}

void PopupFrame::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    m_dragging = false;
    Window::mouseReleaseEvent(event);
}

long PopupFrame::mousemove(quint32 flags, int, int)
{
    // The left button alone, neither Shift nor Ctrl: drag the window as by a title bar, once
    // for each press. Qt still delivers the moves it had queued before the window manager took
    // the mouse, the button held in each; asked again, the window manager starts a second move
    // whose button is up already, and the window follows the pointer until the next click.
    if (flags != platform::win::KeyLeftButton || !m_pressed)
        return 0;
    m_pressed = false;
    platform::win::releaseCapture();
    startCaptionDrag();
    return 0;
}

void PopupFrame::startCaptionDrag()
{
    if (startSystemMove())
        return;
    m_dragging = true;
    m_dragAnchor = m_lastGlobal;
}

bool PopupFrame::startSystemMove()
{
    QWindow *handle = windowHandle();
    return handle && handle->startSystemMove();
}

void PopupFrame::closing()
{
    il_bgbmp = QPixmap();
    il_bgbmp_width = 0;
    il_bgbmp_height = 0;
}

void PopupFrame::cb_2_clicked()
{
    if (!ole_1->isLoaded())
        return;
    ole_1->runScript(QStringLiteral("document.defaultView.scrollBy(0, 30)"));
}

void PopupFrame::cb_3_clicked()
{
    if (!ole_1->isLoaded())
        return;
    // The answer comes later; it is dropped when the window has gone by then.
    ole_1->runScript(QStringLiteral("String(document.body.style.margin)"), [this](const QVariant &margin) {
        if (margin.isValid())
            platform::ui::messageBox(QString(), margin.toString());
    });
}

} // namespace news
