#include "controls/uo_pcibutton.h"
#include "controls/uo_pcibuttonmin.h"

#include "controls_test_support.h"
#include "platform/ui/units.h"
#include "platform/win/picture.h"

#include <gtest/gtest.h>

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
