#pragma once

#include "effects/nvo_drawroundrectwin.h"
#include "effects/nvo_showtitlebar.h"
#include "platform/ui/window.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

class QPushButton;
class u_statictext;
class uo_pcibuttonmin2;

namespace platform::browser { class BrowserPane; }
namespace platform::win { class PictureBox; }

namespace news {

// What tells one news pop-up from another. Geometry is in layout units.
struct PopupSettings {
    enum class Placement {
        Centre,          // gf_center_window in the open event
        RightDown,       // gf_rightdown_window in the open event
        CentreProperty,  // the window's centre property: centred for its design size before it opens
        DesignPosition,  // left where it was designed, the screen's top-left corner
    };

    struct PictureButton {
        QRect geometry;
        QString up1;
        QString up2;
        QString tag;
    };

    struct Caption {
        QRect geometry;
        QString text;
        int points = 9;
        int weight = 400;
    };

    QString name;
    QString title;
    QSize designSize;
    Placement placement = Placement::Centre;
    // The face painted over the window, loaded by the open event from beside the program.
    QString artwork;
    // p_1, never shown: its picture's own size becomes the window's size.
    QString picture;
    QSize pictureDesignSize;
    bool topmost = false;
    // The windows with test buttons post ue_opened; the others run it inside the open event.
    bool postOpened = false;
    // Shows the address in a message box before navigating.
    bool showAddress = false;

    std::optional<PictureButton> uo_1;  // minimise
    PictureButton uo_2;                 // close
    Caption st_1;
    QRect ole_1;
    bool testButtons = false;  // cb_2 (scroll) and cb_3 (body margin)
    // The final window size the top-right buttons and the pane were laid out for. A window that
    // ends up another size moves those buttons with its right edge and fits the pane inside;
    // unset, the controls stay where they were designed.
    std::optional<QSize> layoutFor;
    // The controls from the bottom of the stack to its top, as the window lists them.
    QStringList controlOrder;
};

// The frameless pop-up that shows one web page over painted artwork. The open event runs when
// the window is first made visible, before anything is displayed: placement, title bar and
// border removed, rounded corners for the design size, artwork loaded, the address taken from
// the open parameter, topmost when asked, then ue_opened sizes the window to p_1 and navigates
// the pane. The pane's engine starts only when an address is navigated to.
class PopupFrame : public platform::ui::Window {
    Q_OBJECT

public:
    PopupFrame(const PopupSettings &settings, const QString &parameter);
    ~PopupFrame() override;

    const PopupSettings &settings() const { return m_settings; }
    QString openParameter() const { return m_parameter; }

    void setVisible(bool visible) override;

    virtual void ue_opened();
    // Draws the artwork; the hdc of the scripts has no counterpart on Qt.
    long ue_paint();
    void wf_draw_caption(QPainter &painter);
    // The mouse moved over the window's own surface with the key-state word flags. The left
    // button alone starts dragging the window, once for each press on that surface.
    long mousemove(quint32 flags, int xpos, int ypos);
    // The test buttons; each does nothing while the pane holds no loaded page.
    void cb_2_clicked();
    void cb_3_clicked();

    // Where the copies of an artwork go, in the window's pixels: from the top-left corner, at
    // every multiple of its width up to and including the window's width, likewise down. An
    // artwork without area is not drawn.
    static QList<QPoint> artworkTiles(QSize artwork, QSize window);

    // The controls, named as the window names them; uo_1, cb_2 and cb_3 only where it has them.
    uo_pcibuttonmin2 *uo_1 = nullptr;
    uo_pcibuttonmin2 *uo_2 = nullptr;
    u_statictext *st_1 = nullptr;
    QPushButton *cb_4 = nullptr;
    platform::browser::BrowserPane *ole_1 = nullptr;
    QPushButton *cb_3 = nullptr;
    QPushButton *cb_2 = nullptr;
    QPushButton *cb_1 = nullptr;
    platform::win::PictureBox *p_1 = nullptr;

    std::unique_ptr<nvo_showtitlebar> uo_showtitlebar;
    std::unique_ptr<nvo_drawroundrectwin> uo_drawroundrectwin;
    // The artwork, held from the open event to the close event. Qt paints through a painter
    // made for each paint, so there are no device contexts to keep.
    QPixmap il_bgbmp;
    quint32 il_bgbmp_width = 0;
    quint32 il_bgbmp_height = 0;
    QString is_mrwz;
    bool ib_redraw = false;

    // The controls in the window's list, bottom of the stack first.
    QList<QWidget *> controlList() const;
    // The copies the last paint drew.
    int lastPaintTiles() const { return m_lastPaintTiles; }

protected:
    void open() override;
    void closing() override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Hands the drag to the window manager, which moves the window with the mouse until the
    // button is released; false where none can (the window then follows the mouse itself).
    virtual bool startSystemMove();

private:
    void createControls();
    void place();
    void fitControls();
    void startCaptionDrag();

    PopupSettings m_settings;
    QString m_parameter;
    bool m_opened = false;
    // A left-button press on the window's own surface that has not started a drag yet.
    bool m_pressed = false;
    // The window follows the mouse itself (no window manager moves it).
    bool m_dragging = false;
    QPoint m_dragAnchor;  // global pixels of the last drag step
    QPoint m_lastGlobal;
    int m_lastPaintTiles = 0;
};

} // namespace news
