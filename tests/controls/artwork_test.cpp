#include "controls/uo_pcibutton.h"
#include "controls/uo_pcibuttonmin.h"

#include "controls_test_support.h"
#include "platform/dataview/definition.h"
#include "platform/ui/units.h"
#include "platform/win/picture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform::win;

namespace {

// The delivered pictures, as the data folder would hold them.
class DeliveredPictures {
public:
    DeliveredPictures() { addPictureFolder(folder()); }
    ~DeliveredPictures() { removePictureFolder(folder()); }
    static QString folder() { return QStringLiteral(QUILLON_SOURCE_DIR "/resources/images"); }
};

} // namespace

TEST(ButtonArtwork, EveryPictureTheButtonsNameIsDeliveredAtItsDesignSize)
{
    ControlsFixture fixture;
    DeliveredPictures pictures;
    // The picture part of the toolbar button is 457 x 136 layout units, of the data-edit
    // buttons 347 x 128.
    const QSize toolbar = platform::ui::unitsToPixels(QSize(457, 136));
    const QSize small = platform::ui::unitsToPixels(QSize(347, 128));
    struct Case {
        const char *name;
        QSize size;
    };
    const Case cases[] = {
        {"bback2.bmp", toolbar},   {"xtdl.bmp", toolbar},      {"xtdl2.bmp", toolbar},     {"gaiqian.bmp", toolbar},
        {"gaiqian2.bmp", toolbar}, {"report.bmp", toolbar},    {"report2.bmp", toolbar},   {"jsq.bmp", toolbar},
        {"jsq2.bmp", toolbar},     {"minadd.bmp", small},      {"minadd2.bmp", small},     {"minadd3.bmp", small},
        {"minj.bmp", small},       {"minj2.bmp", small},       {"minj3.bmp", small},       {"minedit.bmp", small},
        {"minedit2.bmp", small},   {"minedit3.bmp", small},    {"minnsave.bmp", small},    {"minnsave2.bmp", small},
        {"minnsave3.bmp", small},  {"minfh.bmp", small},       {"minfh2.bmp", small},      {"minfh3.bmp", small},
        {"minclose.bmp", small},   {"minclose2.bmp", small},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap picture = loadPicture(QString::fromLatin1(c.name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.size);
    }
}

TEST(ButtonArtwork, ThePictureTakesItsPicturesSize)
{
    ControlsFixture fixture;
    DeliveredPictures pictures;
    uo_pcibutton button(nullptr, QStringLiteral("uo_6"),
                        {QStringLiteral("report.bmp"), QStringLiteral("report2.bmp"), QStringLiteral("操作提示：查询打印"),
                         QStringLiteral("查询打印")});
    EXPECT_TRUE(button.p_1->hasPicture());
    EXPECT_EQ(button.p_1->size(), QSize(100, 34));
    button.p_1->mousemove(0, 10, 10);
    EXPECT_TRUE(button.p_1->hasPicture());
    EXPECT_EQ(button.p_1->pictureName(), QStringLiteral("report2.bmp"));
}

// The views stretch a picture over its box: one drawn at another size comes out blurred or
// squashed, and one that is missing leaves its place empty (a voided receipt without its stamp).
TEST(ViewArtwork, EveryPictureAViewNamesIsDeliveredAtTheSizeOfItsBox)
{
    ControlsFixture fixture;
    DeliveredPictures pictures;
    const QDir views(QStringLiteral(QUILLON_SOURCE_DIR "/resources/views"));
    const QStringList files = views.entryList({QStringLiteral("*.view")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    QStringList named;
    for (const QString &file : files) {
        QFile f(views.filePath(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        platform::dataview::ViewDef view;
        QString error;
        ASSERT_TRUE(platform::dataview::parseViewDefinition(QString::fromUtf8(f.readAll()), &view, &error))
            << file.toStdString() << ": " << error.toStdString();
        for (const platform::dataview::ObjectDef &o : view.objects) {
            if (o.kind != QLatin1String("picture"))
                continue;
            const QString name = o.attrs.get(QStringLiteral("filename"));
            SCOPED_TRACE((file + QLatin1Char(' ') + o.name + QLatin1Char(' ') + name).toStdString());
            named << name;
            // Boxes in other units would need their own conversion.
            ASSERT_EQ(view.attrs.get(QStringLiteral("units"), QStringLiteral("layout")), QStringLiteral("layout"));
            EXPECT_FALSE(findPicture(name).isEmpty());
            const QPixmap picture = loadPicture(name);
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(picture.size(), platform::ui::unitsToPixels(QSize(o.attrs.integer(QStringLiteral("width")),
                                                                        o.attrs.integer(QStringLiteral("height")))));
        }
    }
    // The scan sees the receipt form's pictures, so an empty scan cannot pass for a clean one.
    for (const char *name : {"普通版.jpg", "合作医疗版.jpg", "YLBZ.bmp", "作废斜红.bmp", "打印背景.jpg"})
        EXPECT_TRUE(named.contains(QString::fromUtf8(name))) << name;
}

// Pictures the windows place themselves, outside any view.
TEST(WindowArtwork, BannersAreDeliveredAtTheSizeOfTheirBox)
{
    ControlsFixture fixture;
    DeliveredPictures pictures;
    struct Case {
        const char *name;
        QSize units;
    };
    const Case cases[] = {
        {"login.jpg", {690, 1460}},
        {"logo.jpg", {690, 1460}},
        // The period query's box; the serial search shows it a little smaller (695 x 1460).
        {"查询.jpg", {722, 1540}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QPixmap picture = loadPicture(QString::fromUtf8(c.name));
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), platform::ui::unitsToPixels(c.units));
    }
}

// The void stamp overlaps the header band and the badge is round: both are clear outside their
// drawing, so the form shows through instead of a white box.
TEST(ViewArtwork, StampAndBadgeAreClearAroundTheirDrawing)
{
    ControlsFixture fixture;
    DeliveredPictures pictures;
    struct Case {
        const char *name;
        QColor inked;  // a colour the drawing holds
    };
    const Case cases[] = {{"作废斜红.bmp", QColor(214, 24, 32)}, {"YLBZ.bmp", QColor(205, 30, 40)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image(findPicture(QString::fromUtf8(c.name)));
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.hasAlphaChannel());
        const QPoint corners[] = {{0, 0}, {image.width() - 1, 0}, {0, image.height() - 1},
                                  {image.width() - 1, image.height() - 1}};
        for (const QPoint &corner : corners)
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x) {
                const QColor pixel = image.pixelColor(x, y);
                inked = pixel.alpha() > 200 && std::abs(pixel.red() - c.inked.red()) < 24
                    && std::abs(pixel.green() - c.inked.green()) < 24 && std::abs(pixel.blue() - c.inked.blue()) < 24;
            }
        EXPECT_TRUE(inked);
    }
}
