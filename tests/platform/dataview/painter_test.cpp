// What the painter draws beyond placing objects: bands of a view with no rows, captions that show
// whole (radio buttons, descenders), and the typed words of a definition following modify.
#include "platform/dataview/format.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/os/pictures.h"
#include "platform/ui/units.h"
#include "tests/support/drawn_text.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace platform::dataview;
using platform::ui::FixedLayoutDpi;

namespace {

// Builds DataStore objects from named view definitions and fills their rows with importText,
// insertRow and setItem. It then reads formatted computed values, asks objectRect where an object
// lands, or paints into a white QImage or a text-recording device and counts pixels or reads the
// drawn strings. The helpers above the tests render a store at a given size, count non-white
// pixels in a rectangle, and format an object's computed value for a row. RedPicture registers a
// temporary picture folder for tests that need an image on disk. Tests that load definitions from
// the fixtures folder first add it to the view search path, and most pin layout to 96 dpi with
// FixedLayoutDpi so unit-to-pixel conversions match the expected rectangles.
const QString fixtures = QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/dataview/fixtures");

QImage render(const DataStore &store, QSize size)
{
    // Format_ARGB32 starts uninitialised, so the white fill is what lets ink() treat any non-white
    // pixel as drawn.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The options take the image's own width and height, so the view is painted into the whole
    // image as its area.
    PaintOptions options;
    options.width = size.width();
    options.height = size.height();
    paintView(p, store, options);
    return image;
}

// Pixels of the rectangle that are not the background white.
int ink(const QImage &image, const QRect &r)
{
    int n = 0;
    // Clipping to the image keeps pixel() in range when a box runs past the image edge, as a
    // widened box may; an empty intersection simply counts zero. QRect's right() and bottom() are
    // the last pixel inside, hence the <= bounds.
    const QRect area = r.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) != qRgb(255, 255, 255);
    return n;
}

QString shown(const DataStore &store, const char *object, long row)
{
    const ViewDef &def = store.definition();
    // The object must exist in the definition, because its index is used directly.
    const ObjectDef &o = def.objects[def.objectIndex(QString::fromLatin1(object))];
    // The row's computed value goes through the object's own format attribute, so the expected
    // strings carry separators and two decimals, e.g. 1010.5 shows as 1,010.50.
    return formatValue(computedValue(store, o, row), o.attrs.get(QStringLiteral("format")));
}

} // namespace

// --- bands with no rows ------------------------------------------------------------------------

TEST(BandsWithoutRows, TheSummaryReportShowsItsCountAndTotalsAsZero)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore store(QStringLiteral("d_reportsfsj2"));
    // The store starts with no rows, so every check up to the import is of the empty case.
    ASSERT_EQ(store.rowCount(), 0);
    PaintOptions options;
    // With no rows, the listed objects are asked for at row 0 and must still get a box.
    for (const char *object : {"xm_t", "t_3", "compute_7", "compute_3", "compute_6"})
        EXPECT_FALSE(objectRect(store, options, QString::fromLatin1(object), 0).isEmpty()) << object;
    struct Case {
        const char *object;
        const char *empty;    // no rows
        const char *filled;   // the two rows below
    } cases[] = {
        {"compute_7", "0", "2"},            // count(ylzl for all): one ylzl is null
        {"compute_3", "0.00", "1,010.50"},  // sum(ybje for all)
        {"compute_5", "0.00", "1,030.75"},  // sum(ybje + grje for all)
        {"compute_6", "0.00", "20.25"},     // sum(if(grje - yjje - bsje > 0, ...) for all)
    };
    // With no rows, the count shows 0 and each sum shows 0.00 rather than an empty text.
    for (const Case &c : cases)
        EXPECT_EQ(shown(store, c.object, 0), QString::fromLatin1(c.empty)) << c.object;

    // The painted summary line carries its texts: every computed field's box has ink.
    const QImage empty = render(store, QSize(1400, 200));
    for (const char *object : {"t_3", "compute_7", "compute_3", "compute_4", "compute_5", "compute_6"})
        EXPECT_GT(ink(empty, objectRect(store, options, QString::fromLatin1(object), 0).toRect()), 0) << object;

    // importText takes tab-separated fields, one row per CRLF-ended line, and returns how many
    // rows it added.
    ASSERT_EQ(store.importText(QStringLiteral("A1\t普通收费\t\t\t2024-03-05\t\t\t\t\t1000\t20.25\t\t0\t0\r\n"
                                              "A2\t\t\t\t2024-03-05\t\t\t\t\t10.5\t0\t\t0\t0\r\n")),
              2);
    // The kinds are set directly afterwards, so row 1 has one and row 2 is null whatever the
    // import made of its field.
    store.setItem(1, QStringLiteral("ylzl"), QStringLiteral("普通收费"));
    store.setItem(2, QStringLiteral("ylzl"), QVariant());
    store.insertRow(0);  // a third row, all null: counted by nothing, adding nothing
    store.setItem(3, QStringLiteral("ylzl"), QStringLiteral("合作医疗"));
    // Summary values are read at the last row. The ybje sum is 1000 + 10.5 = 1,010.50, and ybje +
    // grje is 1020.25 + 10.5 = 1,030.75. The count is 2 because rows 1 and 3 have a ylzl and row 2
    // has none.
    for (const Case &c : cases)
        EXPECT_EQ(shown(store, c.object, store.rowCount()), QString::fromLatin1(c.filled)) << c.object;
}

TEST(SummaryBand, TotalsFollowEveryChangeOfTheRows)
{
    DataStore store(QStringLiteral("d_reportsfsj2"));
    ASSERT_EQ(store.importText(QStringLiteral("A1\t普通收费\t\t\t2024-03-05\t\t\t\t\t1000\t20.25\t\t0\t0\r\n"
                                              "A2\t合作医疗\t\t\t2024-03-05\t\t\t\t\t10.5\t0\t\t0\t0\r\n")),
              2);
    struct Step {
        const char *what;
        // Each change acts on the one store, so the steps build on each other and must stay in
        // this order.
        std::function<void()> change;
        const char *count, *ybje, *both, *owed;  // compute_7, compute_3, compute_5, compute_6
    } steps[] = {
        {"as read", [] {}, "2", "1,010.50", "1,030.75", "20.25"},
        {"an amount changed", [&] { store.setItem(2, QStringLiteral("ybje"), 0.5); }, "2", "1,000.50", "1,020.75", "20.25"},
        {"a kind and an amount cleared",
         [&] {
             // Clearing row 1's ylzl drops the count to 1. Clearing its bsje takes the owed total
             // from 20.25 to 0.00, while both amount sums stay as they were.
             store.setItem(1, QStringLiteral("ylzl"), QVariant());
             store.setItem(1, QStringLiteral("bsje"), QVariant());
         },
         "1", "1,000.50", "1,020.75", "0.00"},
        {"a row deleted", [&] { store.deleteRow(1); }, "1", "0.50", "0.50", "0.00"},
    };
    for (const Step &s : steps) {
        // Row 2's ybje going from 10.5 to 0.5 gives 1000 + 0.5 = 1,000.50 and 1020.25 + 0.5 =
        // 1,020.75. Deleting row 1 then leaves only that row, so both sums become 0.50.
        s.change();
        // Any field of the band may be the first one read after the change.
        EXPECT_EQ(shown(store, "compute_6", store.rowCount()), QString::fromLatin1(s.owed)) << s.what;
        EXPECT_EQ(shown(store, "compute_7", store.rowCount()), QString::fromLatin1(s.count)) << s.what;
        EXPECT_EQ(shown(store, "compute_3", store.rowCount()), QString::fromLatin1(s.ybje)) << s.what;
        EXPECT_EQ(shown(store, "compute_5", store.rowCount()), QString::fromLatin1(s.both)) << s.what;
    }
}

TEST(BandsWithoutRows, AForegroundPictureShowsInAViewNeverRetrieved)
{
    FixedLayoutDpi dpi(96, 96);
    // The picture lives in a fresh temporary folder, registered with the picture lookup under the
    // file name this view is expected to load.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder.filePath(QStringLiteral("打印背景.jpg")), "JPG"));
    platform::os::addPictureFolder(folder.path());

    // The store is never given rows; the picture's place comes from the definition alone.
    DataStore store(QStringLiteral("d_reportbmp"));
    PaintOptions options;
    const QRect place = objectRect(store, options, QStringLiteral("p_1"), 0).toRect();
    EXPECT_EQ(place, platform::ui::unitsToPixels(QRect(937, 132, 2697, 2384)));
    const QImage image = render(store, QSize(800, 700));
    // A solid red JPEG still decodes as strongly red in its middle despite compression, so loose
    // thresholds on red and green are used.
    const QRgb middle = image.pixel(place.center());
    EXPECT_GT(qRed(middle), 200);
    EXPECT_LT(qGreen(middle), 60);
    // Its hidden column and label stay hidden; nothing else is drawn above the picture.
    EXPECT_EQ(ink(image, QRect(0, 0, place.left() - 1, place.top() - 1)), 0);
    // This only runs if every ASSERT above passed, since a failed ASSERT returns from the test
    // early.
    platform::os::removePictureFolder(folder.path());
}

// --- captions shown whole ------------------------------------------------------------------------

TEST(RadioButtonLayout, OptionsShareTheBoxWhileTheyFitAndTakeTheirOwnWidthOtherwise)
{
    struct Case {
        const char *what;
        qreal boxWidth;
        int perLine;
        QList<qreal> needs;
        QList<QRectF> cells;
    } cases[] = {
        {"all fit: equal shares", 300, 3, {50, 80, 60}, {{0, 0, 100, 20}, {100, 0, 100, 20}, {200, 0, 100, 20}}},
        {"one too wide, room left: spare shared", 300, 3, {50, 150, 60},
         {{0, 0, 63.333, 20}, {63.333, 0, 163.333, 20}, {226.667, 0, 73.333, 20}}},
        {"too wide together: past the box", 100, 2, {60, 70}, {{0, 0, 60, 20}, {60, 0, 70, 20}}},
        {"two lines: columns as wide as their widest", 100, 2, {40, 70, 60, 30},
         {{0, 0, 60, 10}, {60, 0, 70, 10}, {0, 10, 60, 10}, {60, 10, 70, 10}}},
    };
    for (const Case &c : cases) {
        // Worked cases. With box 300, three options and needs 50, 80, 60, each fits a 100 share,
        // so each gets 100. With needs 50, 150, 60, the total of 260 leaves 40 spare, split 13.333
        // each, giving 63.333, 163.333, 73.333. With needs 60 and 70 in a box of 100, each keeps
        // its need and the row runs past the box. Four options two per line make two 10-pixel
        // rows, and each column is as wide as its widest option: 60 and 70.
        const QList<QRectF> cells = radioCells(QRectF(0, 0, c.boxWidth, 20), c.perLine, c.needs);
        ASSERT_EQ(cells.size(), c.cells.size()) << c.what;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            EXPECT_NEAR(cells[i].x(), c.cells[i].x(), 0.01) << c.what << " option " << i;
            EXPECT_NEAR(cells[i].width(), c.cells[i].width(), 0.01) << c.what << " option " << i;
            EXPECT_NEAR(cells[i].y(), c.cells[i].y(), 0.01) << c.what << " option " << i;
            // Whatever the case, no option is ever given less width than it needs.
            EXPECT_GE(cells[i].width(), c.needs[i]) << c.what << " option " << i;
        }
    }
}

TEST(RadioButtonLayout, AGridWidensItsRadioColumnAndMovesTheColumnsAfterIt)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore store(QStringLiteral("d_listdw"));
    store.insertRow(0);
    const ViewDef &def = store.definition();
    // A geometry at 96 dpi both ways, matching FixedLayoutDpi, provides the font the needs are
    // measured with.
    const ViewGeometry g(def, 96, 96);
    PaintOptions options;
    // Column objects are taken at row 1, the row inserted above; the header is asked for at row 0.
    const QRect mrlx = objectRect(store, options, QStringLiteral("mrlx"), 1).toRect();
    const QRect iflxh = objectRect(store, options, QStringLiteral("iflxh"), 1).toRect();
    const QRect ifrq = objectRect(store, options, QStringLiteral("ifrq"), 1).toRect();
    const QRect czdh = objectRect(store, options, QStringLiteral("czdh"), 1).toRect();
    // Each radio column is as wide as its options and captions need, measured with its font.
    const ObjectDef &o = def.objects[def.objectIndex(QStringLiteral("mrlx"))];
    const ColumnDef &c = def.columns[o.column];
    const QList<CodeEntry> options2 = parseCodeTable(c.attrs.get(QStringLiteral("values")));
    // radioNeeds measures each option with the object's font and a mark side derived from the
    // geometry, the column, the option count and the painted box height, so needs and rect are in
    // the same pixels.
    const QList<qreal> needs = radioNeeds(options2, QFontMetricsF(objectFont(o.attrs, g)),
                                          radioMarkSide(g, c, int(options2.size()), mrlx.height()));
    // The column holds at least its first two options' needs side by side; the one pixel of slack
    // covers toRect rounding.
    EXPECT_GE(mrlx.width(), needs[0] + needs[1] - 1);
    EXPECT_GT(mrlx.width(), platform::ui::unitsToPixelsX(300));
    // What follows keeps its distance; what comes before stays where it was.
    EXPECT_EQ(iflxh.left() - mrlx.right(),
              platform::ui::unitsToPixelsX(3073) - platform::ui::unitsToPixelsX(2764) - platform::ui::unitsToPixelsX(300) + 1);
    EXPECT_GE(ifrq.left(), iflxh.right());
    // czdh lies before the widened column and keeps its defined place.
    EXPECT_EQ(czdh.left(), platform::ui::unitsToPixelsX(2355));
    // The header moves with its column.
    EXPECT_EQ(objectRect(store, options, QStringLiteral("iflxh_t"), 0).left(), iflxh.left());
    // The content width grows to take in the columns moved to the right.
    EXPECT_GE(g.contentWidth(), ifrq.right());
}

TEST(RadioButtonLayout, AFreeFormRadioColumnDrawsEveryCaptionPastItsBox)
{
    FixedLayoutDpi dpi(96, 96);
    addViewSearchPath(fixtures);
    DataStore store(QStringLiteral("t_paint"));
    store.insertRow(0);
    PaintOptions options;
    const QRect box = objectRect(store, options, QStringLiteral("kind"), 1).toRect();
    // The box as defined, converted to pixels, is the expected starting point; only the width may
    // grow.
    const QRect given = platform::ui::unitsToPixels(QRect(10, 120 + 20, 120, 60));
    EXPECT_EQ(box.topLeft(), given.topLeft());
    ASSERT_GT(box.width(), given.width());
    // The last caption ("Ward") is drawn, to the right of the box as given.
    const QImage image = render(store, QSize(600, 200));
    // Ink at the right end of the widened box shows the last caption is painted there and not
    // clipped to the given width.
    EXPECT_GT(ink(image, QRect(box.right() - 30, box.top(), 30, box.height())), 0);
    // The column after it in a free form is not moved.
    EXPECT_EQ(objectRect(store, options, QStringLiteral("note"), 1).left(), platform::ui::unitsToPixelsX(1500));
}

TEST(TextCaptions, ASingleLineKeepsTheDescendersItsBoxIsTooShortFor)
{
    FixedLayoutDpi dpi(96, 96);
    addViewSearchPath(fixtures);
    DataStore store(QStringLiteral("t_paint"));
    PaintOptions options;
    const QRect box = objectRect(store, options, QStringLiteral("cap"), 0).toRect();
    // A single-line caption is not clipped to its box, so pixels below the box can carry ink.
    const QImage image = render(store, QSize(600, 200));
    EXPECT_GT(ink(image, box), 0);
    // "G", "y" and "g" reach below the 10-pixel box of the 19-pixel font.
    EXPECT_GT(ink(image, QRect(box.left(), box.bottom() + 1, box.width(), 6)), 0);
}

// --- how texts fit their boxes ------------------------------------------------------------------

TEST(TextFit, ATextShowsWholeOnOneLineNarrowedALittleOrWrappedToTheLinesThatFitOrMarked)
{
    // Latin half an em (6 px) and ideographs a whole em (12 px) wide, as in the windows' 9-point face.
    QFont f(QStringLiteral("Noto Sans Mono CJK SC"));
    // A pixel size rather than a point size keeps the widths independent of screen dpi, so no
    // FixedLayoutDpi is needed. The assert stops the test on a fallback font whose digit is not 6
    // px.
    f.setPixelSize(12);
    const QFontMetricsF metrics(f);
    ASSERT_DOUBLE_EQ(metrics.horizontalAdvance(QStringLiteral("0")), 6);
    // One line's height, used to size boxes that hold a whole number of lines.
    const qreal line = metrics.height();
    struct Case {
        const char *what;
        QString text;
        QSizeF box;
        TextFit::Kind kind;
        qreal scale;
        int lines;
    } cases[] = {
        {"fits its width", QStringLiteral("26121400001"), {66, 14}, TextFit::OneLine, 1, 1},
        {"a little too wide, one line high: narrowed", QStringLiteral("330106198501234567"), {98, 14}, TextFit::Narrowed,
         98.0 / 108, 1},
        {"narrowed as far as it goes", QStringLiteral("330106198501234567"), {108 * kNarrowestText, 14}, TextFit::Narrowed,
         kNarrowestText, 1},
        {"too wide to narrow: marked where it is cut", QStringLiteral("就诊类型"), {33, 14}, TextFit::Marked, kNarrowestText, 1},
        {"a box two lines high wraps rather than narrows", QStringLiteral("药事服务费"), {58, 2 * line + 1}, TextFit::Wrapped,
         1, 2},
        {"line breaks of its own", QStringLiteral("备\n注"), {20, 3 * line}, TextFit::Wrapped, 1, 3},
        {"a box lower than a line: marked too", QStringLiteral("就诊类型"), {24, 8}, TextFit::Marked, kNarrowestText, 1},
    };
    for (const Case &c : cases) {
        // Worked cases. Eleven digits are 66 px and fit a 66 box. Eighteen digits are 108 px, so a
        // 98 box narrows them to 98/108, about 0.907. Four ideographs are 48 px, so 33 px would
        // need 0.6875, which is expected to be past kNarrowestText, giving Marked. Five
        // ideographs, 60 px, in 58 with room for two lines, wrap at scale 1 instead.
        const TextFit fit = fitText(metrics, c.box, c.text);
        EXPECT_EQ(fit.kind, c.kind) << c.what;
        EXPECT_NEAR(fit.scale, c.scale, 1e-9) << c.what;
        EXPECT_EQ(fit.lines, c.lines) << c.what;
    }
}

TEST(TextFit, ACutNumberBecomesARowOfHashesAndACutTextEndsInAnEllipsis)
{
    QFont f(QStringLiteral("Noto Sans Mono CJK SC"));
    f.setPixelSize(12);
    const QFontMetricsF metrics(f);
    // The mark is the single character U+2026, not three dots.
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char *what;
        QString text;
        qreal room;
        bool number;
        QString shown;
    } cases[] = {
        {"an amount: no digit of it", QStringLiteral("1,444,444.43"), 58, true, QStringLiteral("#########")},
        {"an amount in a box narrower than one hash", QStringLiteral("999,999.99"), 4, true, QStringLiteral("#")},
        {"a text: its start and the mark", QStringLiteral("医保个人账户"), 33, false, QStringLiteral("医") + ellipsis},
        {"a serial", QStringLiteral("ABCD26121400001"), 76, false, QStringLiteral("ABCD261214") + ellipsis},
        {"a box narrower than the mark", QStringLiteral("银行卡"), 5, false, ellipsis},
    };
    // A hash is 6 px, so 58 px holds 9 whole hashes (54 px). At 4 px not even one fits, yet a
    // single # is still shown. Texts keep the leading characters that fit before the mark, and a
    // box narrower than the mark shows the mark alone.
    for (const Case &c : cases)
        EXPECT_EQ(markedText(metrics, c.room, c.text, c.number), c.shown) << c.what;
}

TEST(TextFit, APaintedValueTooWideForItsBoxShowsItsMarkInsideTheBox)
{
    FixedLayoutDpi dpi(96, 96);
    addViewSearchPath(fixtures);
    DataStore store(QStringLiteral("t_fit"));
    // insertRow returns the new row's number, which the per-row objects are read at; total and two
    // are read at row 0.
    const long row = store.insertRow(0);
    store.setItem(row, QStringLiteral("mc"), QStringLiteral("医保个人账户"));
    store.setItem(row, QStringLiteral("je"), 1444444.43);
    store.setItem(row, QStringLiteral("bz"), QStringLiteral("ok"));
    PaintOptions options;
    // Used as a paint device whose inside() gives the text drawn within a box and the rectangle it
    // was drawn in, so strings are checked rather than pixels.
    testing_support::TextRecorder device(QSize(400, 200));
    {
        // The inner scope ends the QPainter, finishing the paint before the device is read.
        QPainter p(&device);
        paintView(p, store, options);
    }
    const QString ellipsis(QChar(0x2026));
    struct Case {
        const char *object;
        long row;
        std::function<bool(const QString &)> marked;
    } cases[] = {
        {"mc", row, [&](const QString &t) { return t.startsWith(QStringLiteral("医")) && t.endsWith(ellipsis); }},
        {"je", row, [](const QString &t) { return !t.isEmpty() && t.count(QLatin1Char('#')) == t.size(); }},
        {"total", 0, [](const QString &t) { return !t.isEmpty() && t.count(QLatin1Char('#')) == t.size(); }},
        {"bz", row, [](const QString &t) { return t == QStringLiteral("ok"); }},
        // Two lines high: the lines that fit, the last one ending in the mark.
        {"two", 0, [&](const QString &t) { return t.startsWith(QStringLiteral("两")) && t.endsWith(ellipsis); }},
    };
    for (const Case &c : cases) {
        const QRectF box = objectRect(store, options, QString::fromLatin1(c.object), c.row);
        const testing_support::DrawnText drawn = device.inside(box);
        EXPECT_TRUE(c.marked(drawn.text)) << c.object << ": " << drawn.text.toStdString();
        // Half a pixel either way is allowed; beyond that, a mark running past the box edge fails.
        EXPECT_GE(drawn.rect.left(), box.left() - 0.5) << c.object;
        EXPECT_LE(drawn.rect.right(), box.right() + 0.5) << c.object;
    }
}

// --- columns fitted to their values --------------------------------------------------------------

TEST(FitColumns, AFittedGridWidensAColumnToItsWidestValueAndMovesWhatFollows)
{
    FixedLayoutDpi dpi(96, 96);
    addViewSearchPath(fixtures);
    DataStore drawn(QStringLiteral("t_fit")), fitted(QStringLiteral("t_fitted"));
    // Both stores get the same three rows, so any difference between them comes from the fitted
    // definition alone.
    for (DataStore *s : {&drawn, &fitted}) {
        for (const auto &[mc, je] : {std::pair("现金", 12.5), std::pair("医保个人账户", 999999.99), std::pair("银行卡", 0.5)}) {
            const long row = s->insertRow(0);
            s->setItem(row, QStringLiteral("mc"), QString::fromUtf8(mc));
            s->setItem(row, QStringLiteral("je"), je);
        }
    }
    PaintOptions options;
    const auto rect = [&](const DataStore &s, const char *object, long row = 1) {
        return objectRect(s, options, QString::fromLatin1(object), row);
    };
    // Fonts are taken from the fitted view's definition, so widths are measured the way that view
    // draws its values.
    const ViewGeometry g(fitted, 0, 0);
    const ViewDef &def = fitted.definition();
    const auto advance = [&](const char *object, const QString &text) {
        return QFontMetricsF(objectFont(def.objects[def.objectIndex(QString::fromLatin1(object))].attrs, g)).horizontalAdvance(text);
    };
    // As drawn, the widest name and amount do not fit their boxes.
    EXPECT_LT(rect(drawn, "mc").width(), advance("mc", QStringLiteral("医保个人账户")));
    // Fitted: each column as wide as its widest value, two pixels inside and half an em to spare;
    // the amounts' widest is their total, 1,000,012.49.
    const qreal mcNeed = advance("mc", QStringLiteral("医保个人账户")) + 2 + 6;
    // 12.5 + 999999.99 + 0.5 = 1000012.49. This total is wider than any single amount, so je is
    // sized by the total's font and text.
    const qreal jeNeed = advance("total", QStringLiteral("1,000,012.49")) + 2 + 6;
    EXPECT_NEAR(rect(fitted, "mc").width(), mcNeed, 1);
    EXPECT_NEAR(rect(fitted, "je").width(), jeNeed, 1);
    // Every row of a fitted column shares the width of row 1, not its own value's width.
    for (long row = 2; row <= 3; ++row)
        EXPECT_EQ(rect(fitted, "mc", row).width(), rect(fitted, "mc").width());
    // The header over a column and the total under it widen with it; what follows keeps its gap.
    for (const auto &[column, other] : {std::pair("mc", "mc_t"), std::pair("je", "je_t"), std::pair("je", "total")}) {
        EXPECT_EQ(rect(fitted, other, 0).left(), rect(fitted, column).left()) << other;
        EXPECT_EQ(rect(fitted, other, 0).width(), rect(fitted, column).width()) << other;
    }
    const qreal gap = rect(drawn, "je").left() - rect(drawn, "mc").right();
    // The gaps between mc, je and bz are copied from the drawn view, so widening one column only
    // shifts the ones after it.
    EXPECT_EQ(rect(fitted, "je").left() - rect(fitted, "mc").right(), gap);
    EXPECT_EQ(rect(fitted, "bz").left() - rect(fitted, "je").right(), rect(drawn, "bz").left() - rect(drawn, "je").right());
    EXPECT_GE(ViewGeometry(fitted, 0, 0).contentWidth(), rect(fitted, "two", 0).right());

    // The widths follow the rows: a total past its column's values widens it too, and once the
    // wide values are gone the columns are as drawn again.
    fitted.setItem(1, QStringLiteral("je"), 9999999999.99);
    fitted.setItem(2, QStringLiteral("je"), 9999999999.99);
    // Rows 1 and 2 now give 9999999999.99 × 2 + 0.5 = 20000000000.48, which formats as
    // 20,000,000,000.48 and sets je's width.
    EXPECT_NEAR(rect(fitted, "je").width(), advance("total", QStringLiteral("20,000,000,000.48")) + 2 + 6, 1);
    for (long row = 1; row <= 3; ++row) {
        fitted.setItem(row, QStringLiteral("mc"), QStringLiteral("现金"));
        fitted.setItem(row, QStringLiteral("je"), 1.0);
    }
    // With every value small again, the fitted rects must match the drawn ones exactly, so fitting
    // only ever widens past the defined width.
    for (const char *object : {"mc", "je", "bz"})
        EXPECT_EQ(rect(fitted, object), rect(drawn, object)) << object;
}

TEST(TextFit, ValuesKeepAPixelInsideTheirBoxAndClearOfABorder)
{
    FixedLayoutDpi dpi(96, 96);
    DataStore grid(QStringLiteral("d_listbxbl"));
    grid.insertRow(0);
    DataStore form(QStringLiteral("d_edityh"));
    form.insertRow(0);
    // A border of 2 is added to yhmc through modify before any geometry is read.
    ASSERT_EQ(form.modify(QStringLiteral("yhmc.Border=2")), QString());
    PaintOptions options;
    struct Case {
        const char *what;
        const DataStore &store;
        const char *object;
        qreal inset;
    } cases[] = {
        {"a grid's value keeps off the rules on either side", grid, "bxbl", 1},
        {"a boxed field's value keeps clear of its border", form, "yhmc", 3},
    };
    for (const Case &c : cases) {
        const ViewDef &def = c.store.definition();
        const ObjectDef &o = def.objects[def.objectIndex(QString::fromLatin1(c.object))];
        const QRectF box = objectRect(c.store, options, QString::fromLatin1(c.object), 1);
        const QRectF area = valueArea(c.store, ViewGeometry(def, 96, 96), o, box, 1);
        // Only the sides move. A grid value keeps 1 px off each rule, and the bordered field keeps
        // 3 px, its border of 2 plus the same one pixel.
        EXPECT_EQ(area, box.adjusted(c.inset, 0, -c.inset, 0)) << c.what;
    }
}

// --- pictures beneath texts ----------------------------------------------------------------------

namespace {

// Pixels of the rectangle in the text colour (black) and in the pictures' colour (red).
int blackIn(const QImage &image, const QRect &r)
{
    int n = 0;
    const QRect area = r.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Loose thresholds count a pixel as text-coloured or picture-coloured without needing
            // exact colours from antialiasing or image encoding.
            n += qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) < 80;
        }
    return n;
}

int redIn(const QImage &image, const QRect &r)
{
    int n = 0;
    const QRect area = r.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    return n;
}

// An opaque red picture under the given name, found through an added picture folder.
class RedPicture {
public:
    explicit RedPicture(const QString &name, const char *format)
    {
        QImage red(120, 80, QImage::Format_RGB32);
        red.fill(Qt::red);
        // m_folder is constructed before this body runs. m_saved is false if the folder is invalid
        // or the save fails, yet the folder is registered either way, so tests check saved()
        // first.
        m_saved = m_folder.isValid() && red.save(m_folder.filePath(name), format);
        platform::os::addPictureFolder(m_folder.path());
    }
    // The destructor body runs before m_folder is destroyed, so the folder leaves the picture
    // search before it is deleted.
    ~RedPicture() { platform::os::removePictureFolder(m_folder.path()); }
    bool saved() const { return m_saved; }

private:
    QTemporaryDir m_folder;
    bool m_saved = false;
};

} // namespace

TEST(PictureLayers, PicturesLieBeneathTheTextsAndFieldsOverThemWhereverTheyAreListed)
{
    FixedLayoutDpi dpi(96, 96);
    addViewSearchPath(fixtures);
    RedPicture picture(QStringLiteral("solid.png"), "PNG");
    ASSERT_TRUE(picture.saved());
    DataStore store(QStringLiteral("t_layers"));
    const long row = store.insertRow(0);
    // A run of full-block characters gives the text enough solid ink to leave black pixels over
    // the red.
    store.setItem(row, QStringLiteral("val"), QStringLiteral("██████"));
    const QImage image = render(store, QSize(400, 150));
    PaintOptions options;
    // Red and black both inside the box mean the picture was painted first and the text over it.
    for (const char *object : {"val", "label"}) {
        const QRect box = objectRect(store, options, QString::fromLatin1(object), row).toRect();
        EXPECT_GT(redIn(image, box), 0) << object;    // the picture lies there
        EXPECT_GT(blackIn(image, box), 0) << object;  // and the text over it
    }
}

TEST(PictureLayers, TheVoidStampLiesBeneathTheReceiptsDateAndItsLabels)
{
    FixedLayoutDpi dpi(96, 96);
    // The stamp is saved as a BMP under the name d_sfsj is expected to look up, in its own
    // registered folder.
    RedPicture stamp(QStringLiteral("作废斜红.bmp"), "BMP");
    ASSERT_TRUE(stamp.saved());
    DataStore form(QStringLiteral("d_sfsj"));
    const long row = form.insertRow(0);
    form.setItem(row, QStringLiteral("zf"), QStringLiteral("是"));
    // rq and cyrq get a date, so the date field over the stamp has text to paint.
    form.setItem(row, QStringLiteral("rq"), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    form.setItem(row, QStringLiteral("cyrq"), QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
    const QImage image = render(form, QSize(820, 600));
    PaintOptions options;
    const QRect place = objectRect(form, options, QStringLiteral("p_4"), row).toRect();
    for (const char *object : {"rq", "t_8", "t_12"}) {
        // Only the part of each box overlapping p_4 is checked, and the ASSERT requires that
        // overlap to exist.
        const QRect under = objectRect(form, options, QString::fromLatin1(object), row).toRect().intersected(place);
        ASSERT_FALSE(under.isEmpty()) << object;
        EXPECT_GT(redIn(image, under), 0) << object;
        EXPECT_GT(blackIn(image, under), 0) << object;
    }
}

// --- typed words of a definition -----------------------------------------------------------------

TEST(TypedDefinition, EditStylesKindsAndBandsFollowTheirTexts)
{
    addViewSearchPath(fixtures);
    DataStore store(QStringLiteral("view_edit"));
    // The column is looked up again on every call, so each check reads the definition as it is at
    // that moment, including after modify.
    auto column = [&](const char *name) -> const ColumnDef & {
        return store.definition().columns[store.definition().columnIndex(QString::fromLatin1(name))];
    };
    struct Case {
        const char *column;
        EditStyle style;
    } cases[] = {{"xm", EditStyle::Edit},          {"lx", EditStyle::DropDownList}, {"je", EditStyle::EditMask},
                 {"yx", EditStyle::CheckBox},      {"cs", EditStyle::EditMask}};
    for (const Case &c : cases)
        EXPECT_EQ(column(c.column).editStyle(), c.style) << c.column;
    // An assignment changes the typed value with the text.
    ASSERT_EQ(store.modify(QStringLiteral("lx.Edit.Style='radiobuttons' xm.Edit.Style=checkbox")), QString());
    EXPECT_EQ(column("lx").editStyle(), EditStyle::RadioButtons);
    EXPECT_EQ(column("xm").editStyle(), EditStyle::CheckBox);
    // describe returns the style as text, without the quotes used in the assignment.
    EXPECT_EQ(store.describe(QStringLiteral("lx.Edit.Style")), QStringLiteral("radiobuttons"));

    const ViewDef &sfsj = *loadView(QStringLiteral("d_reportsfsj2"));
    const ObjectDef &total = sfsj.objects[sfsj.objectIndex(QStringLiteral("compute_3"))];
    EXPECT_EQ(total.type(), ObjectKind::Compute);
    EXPECT_EQ(total.band(), BandKind::Summary);
    EXPECT_EQ(sfsj.objects[sfsj.objectIndex(QStringLiteral("xm"))].band(), BandKind::Detail);
    EXPECT_EQ(sfsj.bands[sfsj.bandIndex(BandKind::Header)].name, QStringLiteral("header"));
    // A copy whose words are rewritten (the crosstab makes its cells so) reads the new words.
    ObjectDef cell = total;
    cell.kind = QStringLiteral("column");
    cell.attrs.set(QStringLiteral("band"), QStringLiteral("Header[2]"));
    EXPECT_EQ(cell.type(), ObjectKind::Column);
    // Header[2] names the numbered band Header2, whereas header.2 below is read as a group band.
    EXPECT_EQ(cell.band(), BandKind::Header2);
    EXPECT_EQ(total.type(), ObjectKind::Compute);

    struct Word {
        const char *text;
        BandKind band;
    } words[] = {{"", BandKind::Detail},           {"HEADER", BandKind::Header}, {"trailer.1", BandKind::Group},
                 {"header.2", BandKind::Group},    {"footer", BandKind::Footer}, {"nowhere", BandKind::Other}};
    // An empty text means Detail, HEADER shows matching ignores case, and any unknown word gives
    // Other.
    for (const Word &w : words)
        EXPECT_EQ(bandKindOf(QString::fromLatin1(w.text)), w.band) << w.text;
    EXPECT_EQ(objectKindOf(QStringLiteral("GroupBox")), ObjectKind::GroupBox);
    EXPECT_EQ(objectKindOf(QStringLiteral("gauge")), ObjectKind::Other);
    // DDDW maps to the drop-down view style, and an unknown kind such as gauge gives
    // ObjectKind::Other.
    EXPECT_EQ(editStyleOf(QStringLiteral("DDDW")), EditStyle::DropDownView);
}
