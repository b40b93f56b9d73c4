#include "news/popups.h"

#include "effects/u_statictext.h"
#include "effects/uo_pcibuttonmin2.h"
#include "platform/browser/browser_pane.h"
#include "platform/os/program_files.h"
#include "platform/ui/scripted_responder.h"
#include "platform/ui/system_error.h"
#include "platform/ui/units.h"
#include "platform/win/picture.h"
#include "platform/win/screen.h"
#include "platform/win/window_region.h"
#include "platform/win/window_style.h"
#include "tests/support/loopback.h"
#include "tests/support/page_script.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using news::PopupFrame;
using platform::ui::unitsToPixels;
using platform::ui::unitsToPixelsX;
using platform::ui::unitsToPixelsY;
using testsupport::LoopbackServer;

inline void PrintTo(const QPoint &p, std::ostream *os)
{
    *os << '(' << p.x() << ", " << p.y() << ')';
}

inline void PrintTo(const QSize &s, std::ostream *os)
{
    *os << s.width() << " x " << s.height();
}

inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

namespace {

constexpr int kLoadWait = 30000;  // a first page starts the engine process

// The screen every test sees, in pixels and in layout units at 96 dpi.
const QSize screenPixels(1280, 1024);
const int W = 5851;  // 1280 * 32 / 7
const int H = 4096;

void runQueued()
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

// Fixed dpi and screen, a responder for the boxes, and no pop-up left open afterwards.
class Popups : public ::testing::Test {
protected:
    Popups() : m_dpi(96, 96), m_screen(screenPixels)
    {
        m_previousHandler = platform::ui::setSystemErrorHandler([this] { ++systemErrors; });
    }
    ~Popups() override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<PopupFrame *>(w))
                w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::ui::setSystemErrorHandler(m_previousHandler);
    }

    PopupFrame *open(const char *name, const QString &address = {})
    {
        auto *w = qobject_cast<PopupFrame *>(news::openNewsPopup(QString::fromLatin1(name), address));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    platform::ui::FixedLayoutDpi m_dpi;
    platform::win::FixedScreenSize m_screen;
    platform::ui::ScriptedResponder responder;
    platform::ui::SystemErrorHandler m_previousHandler;
    int systemErrors = 0;
};

QPoint unitPoint(int x, int y)
{
    return QPoint(unitsToPixelsX(x), unitsToPixelsY(y));
}

// Closes the window and lets it go, as the event loop would.
void closeNow(QWidget *w)
{
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool waitLoaded(PopupFrame *w)
{
    return QTest::qWaitFor([&] { return w->ole_1->isLoaded(); }, kLoadWait);
}

QVariant scriptValue(platform::browser::BrowserPane *pane, const QString &script)
{
    return testsupport::scriptValue(*pane, script, kLoadWait);
}

// A mouse event as Qt delivers it to the widget under the pointer: through the application, so
// that an event the widget leaves alone goes on to its parent unless the widget stops it.
void mouse(QWidget *target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

// The user's pointer over a window, at screen positions: its events go through the window system,
// so the window that holds the mouse sees them, as it would on the desktop.
class Pointer {
public:
    explicit Pointer(QWindow *window) : m_window(window) {}

    void press(QPoint global) { QTest::mousePress(m_window, Qt::LeftButton, Qt::NoModifier, local(global)); }
    void moveTo(QPoint global) { QTest::mouseMove(m_window, local(global)); }
    void release(QPoint global) { QTest::mouseRelease(m_window, Qt::LeftButton, Qt::NoModifier, local(global)); }

private:
    QPoint local(QPoint global) const { return m_window->mapFromGlobal(global); }

    QWindow *m_window;
};

// A pop-up under a window manager that takes every drag it is asked for, and counts them. Once it
// has the mouse the pop-up hears nothing more of the drag; a second request starts a move of the
// window manager's own whose button is up already, and the window follows the pointer until the
// next click.
template <class Popup>
class UnderAWindowManager : public Popup {
public:
    int systemMoves = 0;

protected:
    bool startSystemMove() override
    {
        ++systemMoves;
        return true;
    }
};

// A point of the pop-up's own surface, in the strip above the page, clear of every control.
QPoint gripOf(const PopupFrame *w)
{
    return QPoint(w->width() / 2, 4);
}

template <class Popup>
void expectOneWindowManagerMovePerPress(const char *name)
{
    SCOPED_TRACE(name);
    auto *w = new UnderAWindowManager<Popup>;
    w->show();
    runQueued();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_EQ(w->childAt(gripOf(w)), nullptr);
    const QPoint start = w->mapToGlobal(gripOf(w));
    const QPoint before = w->pos();
    Pointer pointer(w->windowHandle());

    pointer.press(start);
    // The moves Qt had queued before the window manager took the mouse still come through.
    for (int step = 1; step <= 3; ++step)
        pointer.moveTo(start + QPoint(10 * step, 5 * step));
    EXPECT_EQ(w->systemMoves, 1);
    pointer.release(start + QPoint(30, 15));
    pointer.moveTo(start + QPoint(60, 40));
    EXPECT_EQ(w->systemMoves, 1);
    // The window manager moves the window; the pop-up itself does not.
    EXPECT_EQ(w->pos(), before);

    pointer.press(start);
    pointer.moveTo(start + QPoint(5, 5));
    pointer.moveTo(start + QPoint(9, 9));
    pointer.release(start + QPoint(9, 9));
    EXPECT_EQ(w->systemMoves, 2);
    closeNow(w);
}

} // namespace

// Every pop-up against its description: where it opens on a 5851 x 4096 unit screen, the size it
// takes from its picture, the frame taken away, the rounded region of its design size, the
// topmost state, and what it shows in the size it ends up.
TEST_F(Popups, EachOpensWithItsPlaceSizeFrameAndShape)
{
    struct Case {
        const char *name;
        QString title;
        QPoint opensAt;        // units: placement for the design size
        QSize design;          // units: the region's size
        QSize finalPixels;     // the picture's own size
        bool topmost;
        bool minimise;
        QString caption;
        bool testButtons;
    };
    const QString news = QStringLiteral("新闻资讯");
    const QString latest = QStringLiteral("最新消息");
    const Case cases[] = {
        {"w_zixun", news, {(W - 2766) / 2, (H - 2000) / 2}, {2766, 2000}, {594, 427}, false, true, news, false},
        {"w_popuright", latest, {W - 1605, H - 1368}, {1605, 1368}, {346, 310}, true, false, latest, false},
        {"w_popurightm", latest, {W - 1006, H - 760}, {1006, 760}, {217, 159}, true, false, latest, false},
        {"w_zixunb", news, {(W - 2766) / 2, (H - 2000) / 2}, {2766, 2000}, {594, 427}, false, true, news, true},
        {"w_zixunbak", news, {0, 0}, {2766, 2000}, {594, 427}, false, true, news, true},
        {"w_popurightb", QStringLiteral("我的资讯"), {W - 1605, H - 1368}, {1605, 1368}, {346, 310}, true, false,
         news, false},
        // The news window's controls in w_popuright's size: they must follow its right edge.
        {"w_zixunbak2", latest, {W - 2766, H - 2000}, {2766, 2000}, {346, 310}, true, true, news, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PopupFrame *w = open(c.name);
        ASSERT_NE(w, nullptr);
        runQueued();  // the windows with test buttons finish opening from the queue
        EXPECT_EQ(w->windowTitle(), c.title);
        EXPECT_EQ(w->pos(), unitPoint(c.opensAt.x(), c.opensAt.y()));
        EXPECT_EQ(w->size(), c.finalPixels);
        EXPECT_EQ(w->p_1->size(), c.finalPixels);

        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        const qint32 style = platform::win::windowStyle(w);
        EXPECT_EQ(style & (platform::win::style::Caption | platform::win::style::ThickFrame), 0);
        EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), c.topmost);
        const platform::win::RoundRectRegion region = platform::win::windowRegion(w);
        const QSize design = unitsToPixels(c.design);
        EXPECT_EQ(region.rect, QRect(QPoint(0, 0), design));
        EXPECT_EQ(region.ellipse, QSize(design.width() / 80, design.height() / 80));

        // The close button sits in the top right corner of the window as it shows, the minimise
        // button where there is one just left of it; the caption at the top left clear of them,
        // and the page below all three, across the window and over most of its height.
        EXPECT_EQ(w->uo_1 != nullptr, c.minimise);
        const QRect close = w->uo_2->geometry();
        EXPECT_GE(w->width() - 1 - close.right(), 0);
        EXPECT_LE(w->width() - 1 - close.right(), 3);
        EXPECT_LE(close.top(), 2);
        if (w->uo_1) {
            EXPECT_EQ(w->uo_1->geometry().right() + 1, close.left());
            EXPECT_EQ(w->uo_1->geometry().top(), close.top());
        }
        const QRect caption = w->st_1->geometry();
        EXPECT_EQ(w->st_1->text(), c.caption);
        EXPECT_LT(caption.left(), w->width() / 8);
        EXPECT_LT(caption.right(), (w->uo_1 ? w->uo_1->geometry() : close).left());
        const QRect pane = w->ole_1->geometry();
        EXPECT_GT(pane.top(), qMax(caption.bottom(), close.bottom()));
        EXPECT_LE(pane.left(), 5);
        EXPECT_LE(w->width() - 1 - pane.right(), 8);
        EXPECT_GE(pane.height() * 3, w->height() * 2);
        EXPECT_EQ(w->cb_2 != nullptr, c.testButtons);
        EXPECT_EQ(w->cb_3 != nullptr, c.testButtons);
        EXPECT_FALSE(w->cb_4->isVisible());
        EXPECT_FALSE(w->cb_1->isVisible());
        EXPECT_FALSE(w->p_1->isVisible());

        // Whatever the user needs lies inside the window that finally shows.
        for (QWidget *control : w->controlList()) {
            if (control->isVisible())
                EXPECT_TRUE(w->rect().contains(control->geometry()))
                    << control->objectName().toStdString() << " outside the window";
        }
        // No address: a blank pane and no engine behind it.
        EXPECT_TRUE(w->ole_1->isBlank());
        EXPECT_FALSE(w->ole_1->hasEngine());
        closeNow(w);
    }
    EXPECT_EQ(systemErrors, 0);
    EXPECT_EQ(responder.boxes().size(), 1);  // w_popurightb's address box
}

TEST_F(Popups, TheControlsStackInTheWindowsOrderSoTheTestButtonsCoverThePane)
{
    PopupFrame *w = open("w_zixunb");
    QStringList names;
    for (QWidget *control : w->controlList())
        names << control->objectName();
    EXPECT_EQ(names, (QStringList{"st_1", "uo_2", "uo_1", "cb_4", "ole_1", "cb_3", "cb_2", "cb_1", "p_1"}));
    EXPECT_EQ(w->cb_2->text(), QStringLiteral("none"));
    // Side by side, over the lower part of the page they act on.
    for (QPushButton *button : {w->cb_2, w->cb_3})
        EXPECT_TRUE(w->ole_1->geometry().contains(button->geometry())) << button->objectName().toStdString();
    EXPECT_EQ(w->cb_2->geometry().top(), w->cb_3->geometry().top());
    EXPECT_LT(w->cb_2->geometry().right(), w->cb_3->geometry().left());
    EXPECT_GT(w->cb_2->geometry().top(), w->ole_1->geometry().center().y());
    EXPECT_EQ(w->childAt(w->cb_2->geometry().center()), w->cb_2);
    EXPECT_EQ(w->childAt(w->cb_3->geometry().center()), w->cb_3);
    EXPECT_EQ(w->st_1->font().weight(), QFont::Bold);
    EXPECT_EQ(w->st_1->font().pointSize(), 10);
}

// Most open in one go; the windows with test buttons size themselves and navigate only once
// the code that opened them has returned to the event loop.
TEST_F(Popups, OpenedRunsInsideTheOpeningOrJustAfterIt)
{
    LoopbackServer server;
    server.page(QStringLiteral("/a.html"), "<html><body>a</body></html>");
    const QString address = server.address(QStringLiteral("/a.html"));
    struct Case {
        const char *name;
        bool posted;
    };
    for (const Case c : {Case{"w_zixun", false}, Case{"w_popurightm", false}, Case{"w_zixunb", true},
                         Case{"w_zixunbak", true}, Case{"w_zixunbak2", false}}) {
        SCOPED_TRACE(c.name);
        PopupFrame *w = open(c.name, address);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->is_mrwz, address);
        EXPECT_EQ(w->ib_redraw, !c.posted);
        EXPECT_EQ(w->ole_1->isBlank(), c.posted);
        if (c.posted)
            EXPECT_EQ(w->size(), unitsToPixels(QSize(2766, 2000)));
        runQueued();
        EXPECT_TRUE(w->ib_redraw);
        EXPECT_TRUE(w->updatesEnabled());
        // Every window reads its address from the open parameter.
        EXPECT_EQ(w->ole_1->location(), address);
        closeNow(w);
    }
}

TEST_F(Popups, ThePaneShowsThePageOfTheAddressOpenedWith)
{
    LoopbackServer server;
    server.page(QStringLiteral("/latest.html"), "<html><body><p>clinic news</p></body></html>");
    const QString address = server.address(QStringLiteral("/latest.html"));
    for (const char *name : {"w_zixun", "w_popuright"}) {
        SCOPED_TRACE(name);
        PopupFrame *w = open(name, address);
        ASSERT_TRUE(waitLoaded(w));
        EXPECT_EQ(scriptValue(w->ole_1, QStringLiteral("document.body.innerText")).toString(),
                  QStringLiteral("clinic news"));
        // Opening the same window again brings it forward and keeps its page.
        EXPECT_EQ(news::openNewsPopup(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9/other")), w);
        EXPECT_EQ(w->ole_1->location(), address);
        closeNow(w);
    }
    EXPECT_EQ(news::openNewsPopup(QStringLiteral("w_nothing"), address), nullptr);
}

// The address box: once, with the address the pane then gets, while the pane is still blank.
TEST_F(Popups, TheMessageVariantShowsItsAddressBeforeShowingThePage)
{
    struct Watcher : platform::ui::DialogService {
        int messageBox(const platform::ui::MessageRequest &request) override
        {
            requests.append(request);
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *popup = qobject_cast<PopupFrame *>(w))
                    blankAtBox.append(popup->ole_1->isBlank());
            }
            return 1;
        }
        QString saveFileName(const platform::ui::SaveRequest &) override { return {}; }
        QVariant openResponse(QDialog *) override { return {}; }
        QList<platform::ui::MessageRequest> requests;
        QList<bool> blankAtBox;
    } watcher;
    platform::ui::DialogService *previous = platform::ui::setDialogService(&watcher);

    LoopbackServer server;
    server.page(QStringLiteral("/mine.html"), "<html><body>mine</body></html>");
    const QString address = server.address(QStringLiteral("/mine.html"));
    PopupFrame *w = open("w_popurightb", address);
    ASSERT_EQ(watcher.requests.size(), 1);
    EXPECT_EQ(watcher.requests[0].title, QString());
    EXPECT_EQ(watcher.requests[0].text, address);
    EXPECT_EQ(watcher.requests[0].icon, platform::ui::Information);
    EXPECT_EQ(watcher.requests[0].buttons, platform::ui::Ok);
    EXPECT_EQ(watcher.blankAtBox, QList<bool>{true});
    EXPECT_EQ(w->size(), QSize(346, 310));  // the box comes after the final size
    EXPECT_EQ(w->ole_1->location(), address);
    EXPECT_TRUE(waitLoaded(w));
    closeNow(w);

    // No address: an empty box, a blank pane.
    w = open("w_popurightb");
    ASSERT_EQ(watcher.requests.size(), 2);
    EXPECT_EQ(watcher.requests[1].text, QString());
    EXPECT_TRUE(w->ole_1->isBlank());
    platform::ui::setDialogService(previous);
}

TEST(PopupArtworkTiles, CopiesStartAtEveryMultipleUpToAndIncludingTheFarEdge)
{
    struct Case {
        QSize artwork;
        QSize window;
        QList<QPoint> tiles;
    };
    const Case cases[] = {
        {{300, 200}, {594, 427}, {{0, 0}, {300, 0}, {0, 200}, {300, 200}, {0, 400}, {300, 400}}},
        {{594, 427}, {594, 427}, {{0, 0}, {594, 0}, {0, 427}, {594, 427}}},
        {{594, 427}, {346, 310}, {{0, 0}}},
        {{0, 0}, {594, 427}, {}},
        {{10, 0}, {594, 427}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PopupFrame::artworkTiles(c.artwork, c.window), c.tiles) << c.artwork.width() << "x" << c.window.width();
}

TEST_F(Popups, TheArtworkIsPaintedOverTheWindowOnlyWhileItShows)
{
    PopupFrame *w = open("w_zixun");
    ASSERT_FALSE(w->il_bgbmp.isNull());
    EXPECT_EQ(w->il_bgbmp_width, 594u);
    EXPECT_EQ(w->il_bgbmp_height, 427u);
    const QImage artwork = QImage(platform::os::findProgramFile(QStringLiteral("resource\\zixun.BMP")))
                               .convertToFormat(QImage::Format_RGB32);
    QImage shown(w->size(), QImage::Format_RGB32);
    w->render(&shown);
    EXPECT_EQ(w->lastPaintTiles(), 4);
    // Below the pane and clear of every control, the window shows its artwork.
    for (const QPoint at : {QPoint(300, 400), QPoint(5, 420), QPoint(200, 28)})
        EXPECT_EQ(shown.pixel(at), artwork.pixel(at)) << at.x() << "," << at.y();

    w->showMinimized();
    w->render(&shown);
    EXPECT_EQ(w->lastPaintTiles(), 0);
    w->showNormal();
    w->render(&shown);
    EXPECT_EQ(w->lastPaintTiles(), 4);
    w->hide();
    w->render(&shown);
    EXPECT_EQ(w->lastPaintTiles(), 0);
}

// Redrawing is switched on once when the window has opened, never from the paint: the window
// stops painting once it has been drawn.
TEST_F(Popups, AnOpenedWindowComesToRest)
{
    struct PaintCounter : QObject {
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
        int paints = 0;
    } counter;
    PopupFrame *w = open("w_popurightm");
    w->installEventFilter(&counter);
    w->update();
    QTest::qWait(200);
    const int settled = counter.paints;
    EXPECT_GE(settled, 1);
    QTest::qWait(300);
    EXPECT_EQ(counter.paints, settled);
}

TEST_F(Popups, TheLeftButtonAloneOnTheArtworkDragsTheWindow)
{
    struct Case {
        const char *what;
        const char *control;  // where the press lands; nullptr: the window's own surface
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool moves;
    };
    const Case cases[] = {
        {"left button on the artwork", nullptr, Qt::LeftButton, Qt::NoModifier, true},
        {"with Shift", nullptr, Qt::LeftButton, Qt::ShiftModifier, false},
        {"with Ctrl", nullptr, Qt::LeftButton, Qt::ControlModifier, false},
        {"right button", nullptr, Qt::RightButton, Qt::NoModifier, false},
        {"over the caption text", "st_1", Qt::LeftButton, Qt::NoModifier, false},
        {"over the pane", "ole_1", Qt::LeftButton, Qt::NoModifier, false},
        {"over the close button", "uo_2", Qt::LeftButton, Qt::NoModifier, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PopupFrame *w = open("w_zixun");
        ASSERT_NE(w, nullptr);
        QWidget *target = c.control ? w->findChild<QWidget *>(QString::fromLatin1(c.control)) : w;
        ASSERT_NE(target, nullptr);
        const QPoint start = c.control ? QPoint(3, 3) : QPoint(300, 28);
        const QPoint before = w->pos();
        mouse(target, QEvent::MouseButtonPress, start, c.button, c.button, c.modifiers);
        mouse(target, QEvent::MouseMove, start + QPoint(1, 1), Qt::NoButton, c.button, c.modifiers);
        mouse(target, QEvent::MouseMove, start + QPoint(41, 26), Qt::NoButton, c.button, c.modifiers);
        EXPECT_EQ(w->pos(), c.moves ? before + QPoint(40, 25) : before);
        mouse(target, QEvent::MouseButtonRelease, start + QPoint(41, 26), c.button, Qt::NoButton, c.modifiers);
        // Released: moving on moves nothing.
        const QPoint dropped = w->pos();
        mouse(target, QEvent::MouseMove, start + QPoint(80, 80), Qt::NoButton, Qt::NoButton);
        EXPECT_EQ(w->pos(), dropped);
        closeNow(w);
    }
}

TEST_F(Popups, ADragOfTheArtworkEndsWithTheRelease)
{
    for (const QString &name : news::popupNames()) {
        SCOPED_TRACE(name.toStdString());
        PopupFrame *w = open(qPrintable(name));
        ASSERT_NE(w, nullptr);
        runQueued();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QPoint grip = gripOf(w);
        ASSERT_EQ(w->childAt(grip), nullptr);
        const QPoint start = w->mapToGlobal(grip);
        Pointer pointer(w->windowHandle());

        const QPoint before = w->pos();
        pointer.press(start);
        pointer.moveTo(start + QPoint(1, 1));
        pointer.moveTo(start + QPoint(41, 26));
        EXPECT_EQ(w->pos(), before + QPoint(40, 25));
        pointer.release(start + QPoint(41, 26));
        const QPoint dropped = w->pos();
        pointer.moveTo(start + QPoint(80, 70));
        pointer.moveTo(start + QPoint(130, 120));
        EXPECT_EQ(w->pos(), dropped);

        // The next press drags again, and its release drops the window again.
        const QPoint again = w->mapToGlobal(grip);
        pointer.press(again);
        pointer.moveTo(again + QPoint(1, 1));
        pointer.moveTo(again + QPoint(-19, 11));
        EXPECT_EQ(w->pos(), dropped + QPoint(-20, 10));
        pointer.release(again + QPoint(-19, 11));
        pointer.moveTo(again + QPoint(30, 30));
        EXPECT_EQ(w->pos(), dropped + QPoint(-20, 10));
        closeNow(w);
    }
    EXPECT_EQ(systemErrors, 0);
}

// Where the window manager moves the window, it is asked once for each press, however many moves
// still reach the pop-up, so the move it runs ends with the release.
TEST_F(Popups, TheWindowManagerIsAskedToMoveTheWindowOncePerPress)
{
    expectOneWindowManagerMovePerPress<news::w_zixun>("w_zixun");
    expectOneWindowManagerMovePerPress<news::w_popuright>("w_popuright");
    expectOneWindowManagerMovePerPress<news::w_popurightm>("w_popurightm");
    expectOneWindowManagerMovePerPress<news::w_zixunb>("w_zixunb");
    expectOneWindowManagerMovePerPress<news::w_zixunbak>("w_zixunbak");
    expectOneWindowManagerMovePerPress<news::w_popurightb>("w_popurightb");
    expectOneWindowManagerMovePerPress<news::w_zixunbak2>("w_zixunbak2");
    EXPECT_EQ(systemErrors, 0);
}

TEST_F(Popups, TheButtonsMinimiseAndClose)
{
    for (const char *name : {"w_zixun", "w_popuright", "w_zixunb", "w_zixunbak2"}) {
        SCOPED_TRACE(name);
        PopupFrame *w = open(name);
        runQueued();
        if (w->uo_1) {
            EXPECT_EQ(w->uo_1->p_1->pictureName(), QStringLiteral("resource\\min.bmp"));
            EXPECT_TRUE(w->uo_1->p_1->hasPicture());
            QTest::mouseClick(w->uo_1->p_1, Qt::LeftButton, {}, QPoint(5, 5));
            runQueued();
            EXPECT_TRUE(w->isMinimized());
            w->showNormal();
        }
        EXPECT_TRUE(w->uo_2->p_1->hasPicture());
        QPointer<PopupFrame> alive(w);
        QTest::mouseClick(w->uo_2->p_1, Qt::LeftButton, {}, QPoint(5, 5));
        runQueued();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
    // The hidden command buttons do the same when clicked from code.
    PopupFrame *w = open("w_zixun");
    w->cb_1->click();
    EXPECT_TRUE(w->isMinimized());
    QPointer<PopupFrame> alive(w);
    w->cb_4->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(systemErrors, 0);
}

TEST_F(Popups, TheTestButtonsDoNothingWithoutAPage)
{
    for (const char *name : {"w_zixunb", "w_zixunbak"}) {
        SCOPED_TRACE(name);
        PopupFrame *w = open(name);
        runQueued();
        QTest::mouseClick(w->cb_2, Qt::LeftButton);
        QTest::mouseClick(w->cb_3, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_TRUE(responder.boxes().isEmpty());
        EXPECT_FALSE(w->ole_1->hasEngine());
        closeNow(w);
    }
    EXPECT_EQ(systemErrors, 0);
}

TEST_F(Popups, TheTestButtonsScrollThePageAndShowItsBodyMargin)
{
    LoopbackServer server;
    QByteArray tall = "<html><body style=\"margin: 7px\">";
    for (int i = 0; i < 200; ++i)
        tall += "<p>line</p>";
    server.page(QStringLiteral("/tall.html"), tall + "</body></html>");
    server.page(QStringLiteral("/plain.html"), "<html><body><p>no margin</p></body></html>");

    PopupFrame *w = open("w_zixunbak", server.address(QStringLiteral("/tall.html")));
    runQueued();
    ASSERT_TRUE(waitLoaded(w));
    for (int expected : {30, 60}) {
        QTest::mouseClick(w->cb_2, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return scriptValue(w->ole_1, QStringLiteral("window.scrollY")).toInt() == expected; }, kLoadWait))
            << expected;
    }
    QTest::mouseClick(w->cb_3, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.boxes().size() == 1; }, kLoadWait));
    EXPECT_EQ(responder.boxes()[0].title, QString());
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("7px"));
    closeNow(w);

    w = open("w_zixunb", server.address(QStringLiteral("/plain.html")));
    runQueued();
    ASSERT_TRUE(waitLoaded(w));
    QTest::mouseClick(w->cb_3, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.boxes().size() == 2; }, kLoadWait));
    EXPECT_EQ(responder.boxes()[1].text, QString());
    EXPECT_EQ(systemErrors, 0);
}
