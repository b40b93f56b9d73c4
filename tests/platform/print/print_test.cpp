// Print jobs: how texts are set on paper (the printer's pitch and Chinese spacing from the font
// size, words at the view font's distances, texts kept inside their boxes), the ESC/P bytes of a
// free-form form and of a grid, the preview drawn where the printer prints, the job's steps and
// their failures, and each destination: a file gets exactly the bytes, a CUPS queue that is not
// there fails without hanging, a PDF preview is a PDF file.
#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "platform/print/escp.h"
#include "platform/print/paper.h"
#include "platform/print/placement.h"
#include "platform/print/print_job.h"
#include "platform/os/installation_settings.h"
#include "platform/print/print_settings.h"
#include "platform/text/gbk.h"
#include "tests/platform/print/escp_reader.h"
#include "tests/platform/print/preview_page.h"
#include "tests/support/database.h"

#include <QDate>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform::print;
using platform::dataview::DataStore;

namespace {

// ESC/P pieces as the tests expect them.
QByteArray feed(int n) { return QByteArray("\x1bJ") + char(n); }
QByteArray across(int n) { return QByteArray("\x1b$") + char(n & 0xff) + char(n >> 8); }
// Chinese mode around the GBK bytes, with the spacing set first where it is given.
QByteArray chinese(const QString &s, const QByteArray &spacing = {})
{
    return QByteArray("\x1c&") + spacing + platform::text::toGbk(s) + QByteArray("\x1c.");
}
const QByteArray CR("\r");
const QByteArray FF("\f");
// The settings of texts at 9 points: 17.14 characters per inch, Chinese 24 dots and no spacing.
const QByteArray condensed10("\x1bP\x0f");
const QByteArray noSpacing("\x1cS\x00\x00", 4);
// What every page's bytes set first: proportional off, double width off, no added spacing,
// emphasis off; and Chinese mode's quadruple size off the first time it is entered.
const QByteArray modes = QByteArray::fromHex("1b7000" "1b5700" "1b2000" "1b46");
const QByteArray quadrupleOff("\x1cW\x00", 3);
// A bold text between emphasis on and off.
QByteArray bold(const QByteArray &text) { return "\x1b" "E" + text + "\x1b" "F"; }

// Set-up bytes as a receipt printer gets them: a reset, a zero byte, a mode switch.
const QByteArray setupBytes = QByteArray::fromHex("1b401b43001b78011c26");

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

struct FormRow {
    QVariant xm, je, lx, rq;
};

const FormRow inpatient{QStringLiteral("张三"), 1234.5, 2, QDate(2024, 3, 5)};

class PrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        platform::dataview::addViewSearchPath(QStringLiteral(QUILLON_SOURCE_DIR "/tests/platform/print/fixtures"));
    }

    static void addRow(DataStore &s, const FormRow &r)
    {
        const long row = s.insertRow(0);
        ASSERT_GT(row, 0);
        s.setItem(row, QStringLiteral("xm"), r.xm);
        s.setItem(row, QStringLiteral("je"), r.je);
        s.setItem(row, QStringLiteral("lx"), r.lx);
        s.setItem(row, QStringLiteral("rq"), r.rq);
    }

    static std::unique_ptr<DataStore> form(const QList<FormRow> &rows)
    {
        auto s = std::make_unique<DataStore>(QStringLiteral("t_form"));
        EXPECT_TRUE(s->hasDefinition()) << s->lastError().toStdString();
        for (const FormRow &r : rows)
            addRow(*s, r);
        return s;
    }

    // The form of `inpatient`, every position shifted by dx sixtieths across and dy 180ths down
    // (only the first feed moves: the rest are relative). The centred title is 44/60 inch wide
    // (two Chinese characters of 24/180, eight others of 7/120), the amount 28/60.
    static QByteArray inpatientPage(int dx = 0, int dy = 0)
    {
        auto x = [dx](int n) { return across(std::max(0, n + dx)); };
        return modes
             + feed(15 + dy) + x(83) + chinese(QStringLiteral("收费"), quadrupleOff + noSpacing) + condensed10 + " Receipt" + CR
             + feed(135) + x(35) + chinese(QStringLiteral("张三")) + x(287) + "1,234.50" + CR
             + feed(180) + x(35) + "2469.00" + x(280) + chinese(QStringLiteral("住院")) + CR
             + feed(255) + feed(255) + feed(60) + x(70) + "2024-03-05" + x(140) + bold(chinese(QStringLiteral("√"))) + CR
             + FF;
    }

    QTemporaryDir dir;
};

// What prints for each character: one byte outside Chinese mode, two GBK bytes inside it, "?"
// for what the printer has no character for.
TEST_F(PrintTest, TextSplitsIntoRunsOfOneAndTwoByteCharacters)
{
    const struct {
        QString text;
        QList<std::pair<bool, QString>> runs;   // Chinese?, what prints
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("1,234.50"), {{false, QStringLiteral("1,234.50")}}},
        {QStringLiteral("A收B"), {{false, QStringLiteral("A")}, {true, QStringLiteral("收")}, {false, QStringLiteral("B")}}},
        {QStringLiteral("收 费"), {{true, QStringLiteral("收")}, {false, QStringLiteral(" ")}, {true, QStringLiteral("费")}}},
        {QStringLiteral("阿·艾"), {{true, QStringLiteral("阿·艾")}}},
        {QStringLiteral("a😀\x7f"), {{false, QStringLiteral("a??")}}},
        {QStringLiteral("€12"), {{true, QStringLiteral("€")}, {false, QStringLiteral("12")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QList<std::pair<bool, QString>> got;
        for (const PrintRun &r : printRuns(c.text)) {
            got << std::pair{r.chinese, r.text};
            EXPECT_EQ(r.bytes, r.chinese ? platform::text::toGbk(r.text) : r.text.toLatin1());
        }
        EXPECT_EQ(got, c.runs);
    }
}

// The pitch is the widest of the printer's not wider than the Song face's half-em Latin
// characters; a Chinese character takes its em, but never less than its 24 dots, and "€" half of
// that (its 12 dots and half the spacing, rounded down). Each setting is sent as the text needs
// it: the modes every text relies on first, its pitch before its first Latin character, its
// spacing in Chinese mode before its first Chinese one.
TEST_F(PrintTest, FontSizeChoosesPitchAndChineseSpacing)
{
    const struct {
        double points;
        Pitch pitch;
        QByteArray pitchBytes;
        int spacing;   // dots after each Chinese character
    } cases[] = {
        {6, Pitch::Condensed12, "\x1bM\x0f", 0},
        {8, Pitch::Condensed12, "\x1bM\x0f", 0},
        {9, Pitch::Condensed10, "\x1bP\x0f", 0},
        {10, Pitch::Cpi15, "\x1bg\x12", 1},
        {11, Pitch::Cpi15, "\x1bg\x12", 3},
        {12, Pitch::Cpi12, "\x1bM\x12", 6},
        {14, Pitch::Cpi12, "\x1bM\x12", 11},
        {14.4, Pitch::Cpi10, "\x1bP\x12", 12},
        {20, Pitch::Cpi10, "\x1bP\x12", 26},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points");
        const PrinterFont font = printerFontFor(c.points);
        EXPECT_EQ(font.pitch, c.pitch);
        EXPECT_EQ(font.hanziAdvance, hanziDots + c.spacing);

        PrintedPages pages;
        pages.pages = 1;
        PlacedText t;
        t.width = 8;
        t.points = c.points;
        t.text = QStringLiteral("A收€");
        t.words = {{t.text, 0}};
        pages.texts = {t};
        const QByteArray bytes = encodeEscp(pages);
        const QByteArray spacing = QByteArray("\x1cS\x00", 3) + char(c.spacing) + QByteArray("\x1cT\x00", 3) + char(c.spacing / 2);
        EXPECT_EQ(bytes.toHex(' '), (modes + across(0) + c.pitchBytes + "A" + chinese(QStringLiteral("收€"), quadrupleOff + spacing) + CR + FF).toHex(' '));
        const auto read = escp_reading::read(bytes);
        EXPECT_EQ(read.unknown, QString());
        ASSERT_EQ(read.texts.size(), 1);
        const double width = pitchInches(c.pitch) + (hanziDots + c.spacing) / 180.0 + (hanziDots / 2 + c.spacing / 2) / 180.0;
        EXPECT_DOUBLE_EQ(read.texts[0].right, width);
        EXPECT_DOUBLE_EQ(printedWidth(t.text, font), width);
    }
}

// A text that its font's pitch would carry past its box takes the next narrower pitch that keeps
// it inside.
TEST_F(PrintTest, TextTooWideForItsBoxTakesANarrowerPitch)
{
    const struct {
        const char *name;
        double points;
        QString text;
        double width;            // inches
        int alignment;
        Pitch pitch;
        int hanziAdvance;
        int x60;
    } cases[] = {
        {"fits at its own pitch", 12, QStringLiteral("123456"), 0.5, 1, Pitch::Cpi12, 30, 60},
        {"one step narrower", 12, QStringLiteral("1234567"), 0.5, 1, Pitch::Cpi15, 30, 62},
        {"condensed", 12, QStringLiteral("12345678"), 0.5, 0, Pitch::Condensed10, 30, 60},
        {"Chinese down to its 24 dots", 12, QStringLiteral("收费项目"), 0.55, 0, Pitch::Condensed12, 24, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintedPages pages;
        pages.pages = 1;
        PlacedText t;
        t.left = 1;
        t.width = c.width;
        t.alignment = c.alignment;
        t.points = c.points;
        t.text = c.text;
        t.words = {{t.text, 0}};
        pages.texts = {t};
        const Paper paper = layOutPaper(pages);
        ASSERT_EQ(paper.words.size(), 1);
        EXPECT_TRUE(paper.words[0].image.isNull());
        EXPECT_EQ(paper.words[0].font.pitch, c.pitch);
        EXPECT_EQ(paper.words[0].font.hanziAdvance, c.hanziAdvance);
        EXPECT_EQ(paper.words[0].x60, c.x60);
    }
}

// A text that no font of the printer keeps inside its box prints as a bit image of it, drawn in the
// view's face narrowed to fit, aligned in the box to the dot; at most to two thirds of the
// printer's widths (16 dots a Chinese character, 8 a digit): what does not fit then is cut, and
// the image ends in "…". The printer gets the image's dots as they are.
TEST_F(PrintTest, TextNoFontKeepsInsidePrintsAsAnImage)
{
    const QString hospital = QStringLiteral("社区卫生服务中心");
    const QString unit = QStringLiteral("青石县青石镇东关社区卫生服务中心青石村");
    const struct {
        const char *name;
        QString text;
        double width;   // inches
        int alignment;
        QString shown;  // what the image shows
        int cellDots;   // a character's narrowest width at two thirds
    } cases[] = {
        {"eight characters in the room of six and a half", hospital, 0.8864, 0, hospital, 16},
        {"right-aligned", hospital, 0.8864, 1, hospital, 16},
        {"centred", hospital, 0.8864, 2, hospital, 16},
        {"digits past the narrowest pitch", QStringLiteral("1234567890123"), 0.6, 1, QStringLiteral("1234567890123"), 8},
        {"too long to read", unit, 0.8864, 0, QStringLiteral("青石县青石镇东关…"), 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintedPages pages;
        pages.pages = 1;
        PlacedText t;
        t.left = 1.0 + 1 / 180.0;   // between two head steps
        t.width = c.width;
        t.alignment = c.alignment;
        t.fontFace = QStringLiteral("宋体");
        t.text = c.text;
        t.words = {{t.text, 0}};
        pages.texts = {t};
        const Paper paper = layOutPaper(pages);
        ASSERT_EQ(paper.words.size(), 1);
        const PaperWord &w = paper.words[0];
        ASSERT_FALSE(w.image.isNull());
        EXPECT_EQ(w.text, c.shown);
        EXPECT_EQ(w.cut, c.shown.endsWith(QStringLiteral("…")));
        EXPECT_EQ(w.image.height(), hanziDots);
        const double boxLeft = t.left, boxRight = t.left + t.width;
        EXPECT_GE(w.left(), boxLeft - 1e-9);
        EXPECT_LE(w.left() + w.width(), boxRight + 1e-9);
        const double dot = 1 / 180.0 + 1e-9;
        if (c.alignment == 0)
            EXPECT_LT(w.left() - boxLeft, dot);
        else if (c.alignment == 1)
            EXPECT_LT(boxRight - (w.left() + w.width()), dot);
        else
            EXPECT_LT(std::abs(w.left() + w.width() / 2 - (boxLeft + boxRight) / 2), dot);
        // Each character drawn in a cell of its own, none narrower than two thirds of the printer's.
        const int characters = int(c.shown.size());
        const double cell = (w.image.width() - w.lead) / double(characters);
        EXPECT_GE(cell, c.cellDots - 0.5);
        for (int k = 0; k < characters; ++k) {
            int ink = 0;
            for (int x = w.lead + int(k * cell); x < w.lead + int((k + 1) * cell); ++x)
                for (int y = 0; y < hanziDots; ++y)
                    ink += qGray(w.image.pixel(x, y)) < 128;
            EXPECT_GT(ink, 4) << "character " << k;
        }

        const QByteArray bytes = encodeEscp(paper);
        EXPECT_TRUE(bytes.startsWith(modes + across(w.x60) + QByteArray("\x1b*\x27", 3) + char(w.image.width() & 0xff)
                                     + char(w.image.width() >> 8)))
            << bytes.left(16).toHex(' ').toStdString();
        const auto read = escp_reading::read(bytes);
        EXPECT_EQ(read.unknown, QString());
        ASSERT_EQ(read.texts.size(), 1);
        EXPECT_EQ(read.texts[0].image.convertToFormat(QImage::Format_RGB32), w.image.convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(escp_reading::previewMismatches(read, previewPage(paper), 0), QStringList());
    }
}

// Where two boxes of a line overlap (the head's 24 dots cover both texts), the text further left
// stops a head step before the one further right; texts of lines the head passes apart take
// their whole boxes.
TEST_F(PrintTest, TextsOfOneLineShareNoPaper)
{
    const struct {
        const char *name;
        int amountBelow;   // 1/180 inch
        bool nameAsImage;
    } cases[] = {
        {"same line", 0, true},
        {"lines overlapping", 23, true},
        {"lines apart", 24, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PrintedPages pages;
        pages.pages = 1;
        PlacedText name;
        name.left = escp_reading::inchesAcross(9);
        name.width = escp_reading::inchesAcross(320);
        name.fontFace = QStringLiteral("宋体");
        name.text = QStringLiteral("中药配方颗");
        name.words = {{name.text, 0}};
        PlacedText amount = name;
        amount.left = escp_reading::inchesAcross(242);
        amount.width = escp_reading::inchesAcross(288);
        amount.top = c.amountBelow / 180.0;
        amount.alignment = 1;
        amount.text = QStringLiteral("999,999.99");
        amount.words = {{amount.text, 0}};
        pages.texts = {name, amount};
        const Paper paper = layOutPaper(pages);
        ASSERT_EQ(paper.words.size(), 2);
        const PaperWord &n = paper.words[paper.words[0].source == 0 ? 0 : 1];
        const PaperWord &a = paper.words[paper.words[0].source == 0 ? 1 : 0];
        EXPECT_EQ(n.image.isNull(), !c.nameAsImage);
        EXPECT_TRUE(a.image.isNull());
        // The amount keeps its place at its box's right whatever its neighbour.
        EXPECT_EQ(a.x60, int(std::floor((escp_reading::inchesAcross(242 + 288) - 10 * 7.0 / 120.0) * 60.0 + 1e-6)));
        if (c.nameAsImage)
            EXPECT_LE(n.left() + n.width(), a.left() - 1 / 60.0 + 1e-9);
        else
            EXPECT_GT(n.left() + n.width(), a.left());
        const auto read = escp_reading::read(encodeEscp(paper));
        EXPECT_EQ(read.unknown, QString());
        EXPECT_EQ(escp_reading::previewMismatches(read, previewPage(paper), 0), QStringList());
    }
}

// Words that runs of blanks set apart start where the view's font puts them, each on the head
// step nearest that place; the text is aligned in its box by where its last word ends, and
// blanks at either end count only as room.
TEST_F(PrintTest, WordsKeepTheDistancesOfTheViewsFont)
{
    DataStore s(QStringLiteral("t_words"));
    ASSERT_TRUE(s.hasDefinition()) << s.lastError().toStdString();
    s.setItem(s.insertRow(0), QStringLiteral("rq"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(900);
    const QFontMetricsF font(song);
    auto offset = [&](const QString &before) { return font.horizontalAdvance(before) / 7200.0; };
    const double boxLeft = escp_reading::inchesAcross(256), boxRight = escp_reading::inchesAcross(256 + 1024);

    const auto read = escp_reading::read(renderEscp(s));
    EXPECT_EQ(read.unknown, QString());
    const struct {
        int y;
        QStringList words;
        QList<double> offsets;   // from the box's left edge (left-aligned) or from the first word
        int alignment;
    } cases[] = {
        {64, {"2026", "03", "05"}, {0, offset("2026      "), offset("2026      03     ")}, 0},
        {448, {"A", "B"}, {offset("  "), offset("  A  ")}, 0},
        {192, {"A", "收费", "12"}, {0, offset("A  "), offset("A  收费   ")}, 1},
        {320, {"A", "收费", "12"}, {0, offset("A  "), offset("A  收费   ")}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        const auto line = escp_reading::at(read, escp_reading::down(c.y));
        ASSERT_EQ(line.size(), c.words.size());
        const double origin = c.alignment == 0 ? boxLeft : line[0].left;
        for (qsizetype i = 0; i < line.size(); ++i) {
            EXPECT_EQ(line[i].text, c.words[i]);
            EXPECT_NEAR(line[i].left - origin, c.offsets[i], 1 / 60.0 + 1e-9) << i;
            EXPECT_GE(line[i].left, boxLeft - 1e-9);
            EXPECT_LE(line[i].right, boxRight + 1e-9);
        }
        if (c.alignment == 1)
            EXPECT_NEAR(line.last().right, boxRight, 1 / 60.0 + 1e-9);
        if (c.alignment == 2)
            EXPECT_NEAR((line.first().left + line.last().right) / 2, (boxLeft + boxRight) / 2, 1 / 60.0 + 1e-9);
    }
}

// The receipt's order of steps, to a file: set-up bytes untouched and first, then the form, no
// reset between them, and the per-printer offsets moving every position.
TEST_F(PrintTest, FormFollowsSetUpBytesAtShiftedPositions)
{
    const struct {
        double acrossMm, downMm;
        int dx, dy;
    } cases[] = {
        {0, 0, 0, 0},
        {2.54, 2.54, 6, 18},
        {-1.27, 5.08, -3, 36},
        {-25.4, 0, -60, 0},  // texts left of the paper's edge start at the edge
    };
    auto store = form({inpatient});
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "offsets " << c.acrossMm << " mm, " << c.downMm << " mm");
        const QString path = dir.filePath(QStringLiteral("receipt.prn"));
        PrintJob job(std::make_unique<FileDestination>(path), PrintOffsets{c.acrossMm, c.downMm});
        ASSERT_EQ(job.open(QStringLiteral("Pellamy2013")), 1) << job.lastError().toStdString();
        EXPECT_EQ(job.sendRaw(setupBytes), 1);
        EXPECT_EQ(job.printView(*store), 1) << job.lastError().toStdString();
        EXPECT_EQ(job.close(), 1) << job.lastError().toStdString();
        EXPECT_EQ(readFile(path).toHex(' '), (setupBytes + inpatientPage(c.dx, c.dy)).toHex(' '));
    }
}

// What prints for a row: visibility and positions evaluated for it, empty values left out, code
// tables by their shown text.
TEST_F(PrintTest, RowDecidesWhatPrintsAndWhere)
{
    const struct {
        FormRow row;
        QStringList printed;  // in the definition's order
        QString lx;
        double markLeft;      // inches
    } cases[] = {
        {inpatient, {"xm", "je", "lx", "rq", "t_title", "c_double", "t_mark"}, QStringLiteral("住院"), 1024 * 7 / 32.0 / 96},
        {{QStringLiteral("李四"), 6000, 1, QDate(2024, 1, 2)},
         {"xm", "je", "lx", "rq", "t_title", "c_double", "t_mark", "t_large"}, QStringLiteral("门诊"), 512 * 7 / 32.0 / 96},
        {{QVariant(), QVariant(), 3, QVariant()}, {"lx", "t_title", "t_mark"}, QStringLiteral("3"), 512 * 7 / 32.0 / 96},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.printed.join(QLatin1Char(' ')).toStdString());
        auto store = form({c.row});
        const PrintedPages pages = placeTexts(*store);
        EXPECT_EQ(pages.pages, 1);
        QStringList names;
        for (const PlacedText &t : pages.texts) {
            names << t.object;
            if (t.object == QLatin1String("lx"))
                EXPECT_EQ(t.text, c.lx);
            if (t.object == QLatin1String("t_mark"))
                EXPECT_DOUBLE_EQ(t.left, c.markLeft);
        }
        EXPECT_EQ(names, c.printed);
    }
}

TEST_F(PrintTest, FreeFormPrintsOnePagePerRow)
{
    const FormRow other{QStringLiteral("李四"), 6000, 1, QDate(2024, 1, 2)};
    auto both = form({inpatient, other});
    const QByteArray bytes = renderEscp(*both);
    EXPECT_EQ(bytes.count('\f'), 2);
    EXPECT_TRUE(bytes.startsWith(inpatientPage()));
    // The second page prints as the other row alone would; its settings carry over from the first.
    auto texts = [](const escp_reading::Reading &r, int page) {
        QStringList out;
        for (const auto &t : r.texts)
            if (t.page == page)
                out << QStringLiteral("%1 %2 %3-%4").arg(t.text).arg(t.y180).arg(t.left).arg(t.right);
        return out;
    };
    const auto read = escp_reading::read(bytes);
    EXPECT_EQ(read.unknown, QString());
    EXPECT_EQ(texts(read, 1), texts(escp_reading::read(renderEscp(*form({other}))), 0));
    EXPECT_TRUE(renderEscp(*form({})).isEmpty());
}

// A grid prints its header once, the rows one detail band below the other, the summary after
// the last row, all on one page.
TEST_F(PrintTest, GridPrintsRowsDownOnePage)
{
    DataStore s(QStringLiteral("t_list"));
    ASSERT_TRUE(s.hasDefinition()) << s.lastError().toStdString();
    for (const auto &[ks, bt] : {std::pair{QStringLiteral("内科"), 1.5}, std::pair{QStringLiteral("外科"), 2.0}}) {
        const long row = s.insertRow(0);
        s.setItem(row, QStringLiteral("ks"), ks);
        s.setItem(row, QStringLiteral("bt"), bt);
    }
    const PrintedPages pages = placeTexts(s);
    EXPECT_EQ(pages.pages, 1);
    const struct {
        QString object, text;
        double topUnits;
    } expected[] = {
        {"ks_t", "Ks", 0},
        {"ks", "内科", 64},
        {"bt", "1.50", 64},
        {"ks", "外科", 160},
        {"bt", "2.00", 160},
        {"c_sum", "3.50", 288},
    };
    ASSERT_EQ(pages.texts.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < pages.texts.size(); ++i) {
        EXPECT_EQ(pages.texts[i].object, expected[i].object);
        EXPECT_EQ(pages.texts[i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(pages.texts[i].top, expected[i].topUnits / 4 / 96);
    }
    const QByteArray bytes = renderEscp(s);
    EXPECT_TRUE(bytes.startsWith(modes + across(35) + condensed10 + "Ks" + CR + feed(30) + across(35) + chinese(QStringLiteral("内科"), quadrupleOff + noSpacing)))
        << bytes.toHex(' ').toStdString();
    EXPECT_EQ(bytes.count('\f'), 1);
    // "3.50" is 14/60 inch at 17.14 characters per inch: it ends at the box's right edge.
    EXPECT_TRUE(bytes.endsWith(feed(60) + across(105 + 70 - 14) + "3.50" + CR + FF)) << bytes.toHex(' ').toStdString();
}

// Steps out of order fail with a reason and leave the job as it was.
TEST_F(PrintTest, StepsOutOfOrderFail)
{
    auto store = form({inpatient});
    const QString path = dir.filePath(QStringLiteral("order.prn"));
    PrintJob job(std::make_unique<FileDestination>(path));

    EXPECT_FALSE(job.isOpen());
    EXPECT_EQ(job.close(), -1);
    EXPECT_FALSE(job.lastError().isEmpty());
    EXPECT_EQ(job.sendRaw("x"), -1);
    EXPECT_EQ(job.printView(*store), -1);

    ASSERT_EQ(job.open(QStringLiteral("Pellamy2013")), 1);
    EXPECT_EQ(job.lastError(), QString());
    EXPECT_EQ(job.jobName(), QStringLiteral("Pellamy2013"));
    EXPECT_EQ(job.open(QStringLiteral("again")), -1);
    EXPECT_TRUE(job.isOpen());
    DataStore noView;
    EXPECT_EQ(job.printView(noView), -1);
    EXPECT_FALSE(job.lastError().isEmpty());
    EXPECT_EQ(job.sendRaw("abc"), 1);
    EXPECT_EQ(job.close(), 1);

    EXPECT_EQ(job.sendRaw("late"), -1);
    EXPECT_FALSE(job.lastError().isEmpty());
    EXPECT_EQ(job.printView(*store), -1);
    EXPECT_EQ(job.close(), -1);
    EXPECT_EQ(readFile(path), QByteArray("abc"));
}

TEST_F(PrintTest, StoreWithoutRowsPrintsNothing)
{
    auto none = form({});
    const QString path = dir.filePath(QStringLiteral("none.prn"));
    PrintJob job(std::make_unique<FileDestination>(path));
    ASSERT_EQ(job.open(QStringLiteral("empty")), 1);
    EXPECT_EQ(job.printView(*none), 1);
    EXPECT_EQ(job.close(), 1);
    EXPECT_TRUE(readFile(path).isEmpty());
}

TEST_F(PrintTest, FileThatCannotBeWrittenFailsAtOpen)
{
    const QString path = dir.filePath(QStringLiteral("no/such/folder/receipt.prn"));
    for (const PrintTarget &target : {PrintTarget::file(path), PrintTarget::pdf(path)}) {
        PrintJob job(PrintSettings{target, {}});
        EXPECT_EQ(job.open(QStringLiteral("Pellamy2013")), -1);
        EXPECT_TRUE(job.lastError().contains(path)) << job.lastError().toStdString();
        EXPECT_FALSE(job.isOpen());
        EXPECT_EQ(job.sendRaw("x"), -1);
    }
}

// A receipt abandoned half-way prints nothing, not a part of itself.
TEST_F(PrintTest, JobDroppedWhileOpenPrintsNothing)
{
    auto store = form({inpatient});
    for (const PrintTarget &target : {PrintTarget::file(dir.filePath(QStringLiteral("dropped.prn"))),
                                      PrintTarget::pdf(dir.filePath(QStringLiteral("dropped.pdf")))}) {
        {
            PrintJob job(PrintSettings{target, {}});
            ASSERT_EQ(job.open(QStringLiteral("Pellamy2013")), 1) << job.lastError().toStdString();
            EXPECT_EQ(job.sendRaw(setupBytes), 1);
            EXPECT_EQ(job.printView(*store), 1);
        }
        EXPECT_TRUE(readFile(target.name).isEmpty() || !QFile::exists(target.name)) << target.name.toStdString();
    }
}

// Here no scheduler runs; on a machine with one the queue is unknown. Either way the job
// fails with a reason, and promptly.
TEST_F(PrintTest, MissingQueueFailsCleanly)
{
    PrintJob job(PrintSettings{PrintTarget::queue(QStringLiteral("quillon-no-such-queue")), {}});
    const int opened = job.open(QStringLiteral("Pellamy2013"));
    if (opened == 1) {
        EXPECT_EQ(job.sendRaw(setupBytes), 1);
        EXPECT_EQ(job.close(), -1);
    } else {
        EXPECT_EQ(opened, -1);
        EXPECT_FALSE(job.isOpen());
        EXPECT_EQ(job.sendRaw(setupBytes), -1);
        EXPECT_EQ(job.close(), -1);
    }
    EXPECT_FALSE(job.lastError().isEmpty());
    EXPECT_FALSE(job.isOpen());
}

// The receipt's own print view, previewed as PDF through the same steps as the printer.
TEST_F(PrintTest, ReceiptPreviewIsPdf)
{
    DataStore s(QStringLiteral("d_printsjmk"));
    ASSERT_TRUE(s.hasDefinition()) << s.lastError().toStdString();
    const long row = s.insertRow(0);
    s.setItem(row, QStringLiteral("xlh"), QStringLiteral("201300000001"));
    s.setItem(row, QStringLiteral("xm"), QStringLiteral("张三"));
    s.setItem(row, QStringLiteral("lx"), QStringLiteral("门诊"));
    s.setItem(row, QStringLiteral("rq"), QDateTime(QDate(2013, 5, 6), QTime(0, 0)));
    s.setItem(row, QStringLiteral("grje"), 12.5);
    s.modify(QStringLiteral("t_sfxm21.Text='西药费' t_xmje1.Text='12.50'"));

    const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
    PrintJob job(PrintSettings{PrintTarget::pdf(path), {}});
    ASSERT_EQ(job.open(QStringLiteral("Pellamy2013")), 1) << job.lastError().toStdString();
    EXPECT_EQ(job.sendRaw(setupBytes), 1);
    EXPECT_EQ(job.printView(s), 1) << job.lastError().toStdString();
    ASSERT_EQ(job.close(), 1) << job.lastError().toStdString();
    const QByteArray pdf = readFile(path);
    EXPECT_TRUE(pdf.startsWith("%PDF")) << pdf.left(16).toStdString();
    EXPECT_GT(pdf.size(), 100);
}

// The preview draws every character in the cell the printer gives it, offsets included: its ink
// lies only where the printer's bytes put text, and every printed text has ink.
TEST_F(PrintTest, PreviewDrawsWhereThePrinterPrints)
{
    DataStore s(QStringLiteral("d_printsjmk"));
    ASSERT_TRUE(s.hasDefinition()) << s.lastError().toStdString();
    const long row = s.insertRow(0);
    s.setItem(row, QStringLiteral("xlh"), QStringLiteral("门诊26030500001"));
    s.setItem(row, QStringLiteral("xm"), QStringLiteral("阿不都·艾合买提"));
    s.setItem(row, QStringLiteral("lx"), QStringLiteral("急诊"));
    s.setItem(row, QStringLiteral("rq"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    s.setItem(row, QStringLiteral("grje"), 1234.5);
    s.setItem(row, QStringLiteral("sfdw"), QStringLiteral("青石镇中心卫生院"));
    s.modify(QStringLiteral("t_sfxm21.Text='中成药费' t_xmje1.Text='999,999.99' t_je1.Text='玖'"));

    for (const PrintOffsets &offsets : {PrintOffsets{0, 0}, PrintOffsets{3, 2}, PrintOffsets{-1.5, -0.5}}) {
        SCOPED_TRACE(testing::Message() << "offsets " << offsets.acrossMm << " mm, " << offsets.downMm << " mm");
        const Paper paper = layOutPaper(placeTexts(s), offsets);
        const auto read = escp_reading::read(encodeEscp(paper));
        ASSERT_EQ(read.unknown, QString());
        ASSERT_GE(read.texts.size(), 10);
        EXPECT_EQ(escp_reading::previewMismatches(read, previewPage(paper), 0), QStringList());
    }
}

} // namespace

TEST(PrintSettingsFile, TargetAndOffsetsFromTheInstallation)
{
    QTemporaryDir dir;
    struct Case { QByteArray text; platform::print::PrintTarget::Kind kind; QString name; double across, down; QString server = {}; };
    const Case cases[] = {
        {"[Printer]\nQueue=epson\nOffsetAcross=1.5\nOffsetDown=-2\n", platform::print::PrintTarget::Kind::Queue, QStringLiteral("epson"), 1.5, -2},
        {"[Printer]\nFile=/dev/usb/lp0\nQueue=epson\n", platform::print::PrintTarget::Kind::File, QStringLiteral("/dev/usb/lp0"), 0, 0},
        {"[Printer]\nPdf=/tmp/x.pdf\nOffsetAcross=abc\n", platform::print::PrintTarget::Kind::Pdf, QStringLiteral("/tmp/x.pdf"), 0, 0},
        {"", platform::print::PrintTarget::Kind::Queue, QString(), 0, 0},
        {"[Printer]\nServer=printhost:8631\n", platform::print::PrintTarget::Kind::Queue, QString(), 0, 0, QStringLiteral("printhost:8631")},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        const auto s = platform::print::printSettingsFrom(platform::os::InstallationSettings(path));
        EXPECT_EQ(s.target.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(s.target.name, c.name);
        EXPECT_EQ(s.offsets.acrossMm, c.across);
        EXPECT_EQ(s.offsets.downMm, c.down);
        EXPECT_EQ(s.target.server, c.server);
    }
}

// The README's [Printer] block, pasted as it stands, prints to the queue it names.
TEST(PrintSettingsFile, TheReadmesExampleWorksWhenPasted)
{
    QFile readme(QStringLiteral(QUILLON_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QByteArray block;
    bool inBlock = false;
    for (const QByteArray &line : readme.readAll().split('\n')) {
        if (line == "    [Printer]")
            inBlock = true;
        else if (inBlock && !line.startsWith("    "))
            break;
        if (inBlock)
            block += line.mid(4) + '\n';
    }
    ASSERT_FALSE(block.isEmpty()) << "no [Printer] example in the README";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(block);
    f.close();
    const auto s = platform::print::printSettingsFrom(platform::os::InstallationSettings(path));
    EXPECT_EQ(s.target.kind, platform::print::PrintTarget::Kind::Queue) << block.toStdString();
    EXPECT_EQ(s.target.name, QStringLiteral("receipts"));
    EXPECT_EQ(s.target.server, QString());
    EXPECT_EQ(s.offsets.acrossMm, 0.0);
    EXPECT_EQ(s.offsets.downMm, 0.0);
}
