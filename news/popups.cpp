/*
 * Builds the table of news pop-up settings, one per window name, and pairs each with a factory
 * that opens that window class on an address. Variants copy a base function's settings and
 * overwrite only their differences, so a change to zixun or popuright carries into every window
 * built from it. popupNames and openNewsPopup read the same table, and each window constructor
 * fetches its own settings from it by name.
 */
#include "news/popups.h"

#include "platform/ui/popups.h"

#include <QHash>

#include <functional>

namespace news {

namespace {

using Placement = PopupSettings::Placement;

const QString newsTitle = QStringLiteral("新闻资讯");
const QString latestTitle = QStringLiteral("最新消息");

// The news window; its variants are this with their differences.
PopupSettings zixun()
{
    PopupSettings s;
    s.name = QStringLiteral("w_zixun");
    s.title = newsTitle;
    s.designSize = QSize(2766, 2000);
    s.placement = Placement::Centre;
    s.artwork = QStringLiteral("resource\\zixun.BMP");
    s.picture = QStringLiteral("resource\\zixun.bmp");
    s.pictureDesignSize = QSize(2715, 1708);
    s.uo_1 = PopupSettings::PictureButton{QRect(2409, 4, 133, 80), QStringLiteral("resource\\min.bmp"),
                                          QStringLiteral("resource\\min2.bmp"), QStringLiteral("最小化")};
    s.uo_2 = {QRect(2542, 4, 169, 80), QStringLiteral("resource\\close.bmp"), QStringLiteral("resource\\close2.bmp"),
              QStringLiteral("关闭")};
    s.st_1 = {QRect(91, 32, 233, 56), newsTitle, 9, 400};
    s.ole_1 = QRect(14, 132, 2693, 1408);
    // Bottom of the stack first, naming only the controls this window has, so variants that add or
    // drop controls replace the whole list.
    s.controlOrder = {QStringLiteral("uo_1"), QStringLiteral("uo_2"), QStringLiteral("st_1"), QStringLiteral("cb_4"),
                      QStringLiteral("ole_1"), QStringLiteral("cb_1"), QStringLiteral("p_1")};
    return s;
}

PopupSettings popuright()
{
    PopupSettings s;
    s.name = QStringLiteral("w_popuright");
    s.title = latestTitle;
    s.designSize = QSize(1605, 1368);
    s.placement = Placement::RightDown;
    s.artwork = QStringLiteral("resource\\popuright336x280.BMP");
    s.picture = QStringLiteral("resource\\popuright336x280.bmp");
    s.pictureDesignSize = QSize(1582, 1240);
    s.topmost = true;
    s.uo_2 = {QRect(1408, 4, 169, 80), QStringLiteral("resource\\closeright.bmp"),
              QStringLiteral("resource\\closeright2.bmp"), QStringLiteral("关闭")};
    s.st_1 = {QRect(91, 32, 219, 56), latestTitle, 9, 400};
    s.ole_1 = QRect(18, 104, 1536, 1120);
    s.controlOrder = {QStringLiteral("st_1"), QStringLiteral("uo_2"), QStringLiteral("cb_4"),
                      QStringLiteral("ole_1"), QStringLiteral("cb_1"), QStringLiteral("p_1")};
    return s;
}

PopupSettings popurightm()
{
    // Copies popuright, so topmost, lower-right placement, title and caption carry over; only
    // size, pane, artwork and the close button's position change.
    PopupSettings s = popuright();
    s.name = QStringLiteral("w_popurightm");
    s.designSize = QSize(1006, 760);
    // moveLeft keeps the button's width of 169, so it spans 814 to 983, inside the 1006-unit
    // design width.
    s.uo_2.geometry.moveLeft(814);
    s.ole_1 = QRect(14, 100, 960, 524);
    s.artwork = QStringLiteral("resource\\popurightm.BMP");
    s.picture = QStringLiteral("resource\\popurightm.bmp");
    s.pictureDesignSize = QSize(992, 636);
    return s;
}

// The news window with the two test buttons; centred by its centre property, its caption bold.
PopupSettings zixunb()
{
    PopupSettings s = zixun();
    s.name = QStringLiteral("w_zixunb");
    s.placement = Placement::CentreProperty;
    s.postOpened = true;
    // Goes with the longer control list below, which names cb_3 and cb_2.
    s.testButtons = true;
    s.st_1 = {QRect(110, 44, 585, 64), newsTitle, 10, 700};
    s.controlOrder = {QStringLiteral("st_1"), QStringLiteral("uo_2"), QStringLiteral("uo_1"),
                      QStringLiteral("cb_4"), QStringLiteral("ole_1"), QStringLiteral("cb_3"),
                      QStringLiteral("cb_2"), QStringLiteral("cb_1"), QStringLiteral("p_1")};
    return s;
}

PopupSettings zixunbak()
{
    // Copies zixunb, so the test buttons, the posted ue_opened, the control order and the 10-point
    // caption geometry remain; only placement changes, and the caption's weight goes back to 400.
    PopupSettings s = zixunb();
    s.name = QStringLiteral("w_zixunbak");
    s.placement = Placement::DesignPosition;
    s.st_1.weight = 400;
    return s;
}

PopupSettings popurightb()
{
    PopupSettings s = popuright();
    s.name = QStringLiteral("w_popurightb");
    s.title = QStringLiteral("我的资讯");
    s.st_1 = {QRect(91, 32, 585, 64), newsTitle, 9, 400};
    s.showAddress = true;
    return s;
}

// The news window's controls and artwork, placed, sized and kept on top as w_popuright is. The
// controls were laid out for the news window's final size; they follow this one's right edge.
PopupSettings zixunbak2()
{
    // Starts from zixun, so it keeps the minimise button, zixun's pane, artwork and control order,
    // while popuright's picture decides the window's size.
    PopupSettings s = zixun();
    s.name = QStringLiteral("w_zixunbak2");
    s.title = latestTitle;
    s.placement = Placement::RightDown;
    s.topmost = true;
    s.st_1.geometry.setSize(QSize(585, 64));
    s.picture = QStringLiteral("resource\\popuright336x280.bmp");
    s.pictureDesignSize = QSize(1582, 1240);
    // Taken from a fresh zixun() because s.pictureDesignSize was just overwritten; 2715 by 1708 is
    // the size zixun's controls were laid out for.
    s.layoutFor = zixun().pictureDesignSize;
    return s;
}

// One row of the table: a window's settings and how to open that window on an address.
struct Entry {
    PopupSettings settings;
    std::function<QWidget *(const QString &address)> open;
};

template <class T>
Entry entry(PopupSettings settings)
{
    return {std::move(settings), [](const QString &address) -> QWidget * {
                return platform::ui::openPopup<T>(address);
            }};
}

const QList<Entry> &entries()
{
    // Built once on first use and kept for the program's life, so the pointers find returns stay
    // valid; this order is the order popupNames reports.
    static const QList<Entry> all{
        entry<w_zixun>(zixun()),         entry<w_popuright>(popuright()), entry<w_popurightm>(popurightm()),
        entry<w_zixunb>(zixunb()),       entry<w_zixunbak>(zixunbak()),   entry<w_popurightb>(popurightb()),
        entry<w_zixunbak2>(zixunbak2()),
    };
    return all;
}

const Entry *find(const QString &name)
{
    // The query is trimmed but the stored names are not; the first entry equal without regard to
    // case wins, e.g. " W_ZIXUN " finds w_zixun.
    for (const Entry &e : entries()) {
        if (e.settings.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

const PopupSettings &settingsOf(const char *name)
{
    return find(QString::fromLatin1(name))->settings;
}

} // namespace

QStringList popupNames()
{
    QStringList names;
    for (const Entry &e : entries())
        names.append(e.settings.name);
    return names;
}

QWidget *openNewsPopup(const QString &name, const QString &address)
{
    const Entry *e = find(name);
    return e ? e->open(address) : nullptr;
}

// Each constructor selects its settings by its own class name, so renaming a window needs the same
// change in its settings function.
w_zixun::w_zixun(const QString &parameter) : PopupFrame(settingsOf("w_zixun"), parameter) {}
w_popuright::w_popuright(const QString &parameter) : PopupFrame(settingsOf("w_popuright"), parameter) {}
w_popurightm::w_popurightm(const QString &parameter) : PopupFrame(settingsOf("w_popurightm"), parameter) {}
w_zixunb::w_zixunb(const QString &parameter) : PopupFrame(settingsOf("w_zixunb"), parameter) {}
w_zixunbak::w_zixunbak(const QString &parameter) : PopupFrame(settingsOf("w_zixunbak"), parameter) {}
w_popurightb::w_popurightb(const QString &parameter) : PopupFrame(settingsOf("w_popurightb"), parameter) {}
w_zixunbak2::w_zixunbak2(const QString &parameter) : PopupFrame(settingsOf("w_zixunbak2"), parameter) {}

} // namespace news
