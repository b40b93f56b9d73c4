// The receipt's print job without a window: the job's name and set-up bytes, the marks of the
// visit type and the sex only in the boxes the paper has for them, and a receipt of the widest
// values printed through the test run's print scheduler with every text inside its box.
#include "platform/dataview/painter.h"
#include "platform/dataview/store.h"
#include "platform/print/paper.h"
#include "platform/print/placement.h"
#include "platform/print/print_job.h"
#include "receipts/receipt_print.h"
#include "tests/platform/print/cups_test_support.h"
#include "tests/platform/print/escp_reader.h"
#include "tests/platform/print/preview_page.h"
#include "platform/ui/units.h"
#include "tests/receipts/widest_receipt.h"
#include "tests/support/drawn_text.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using platform::dataview::DataStore;
using namespace escp_reading;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ReceiptPrint, MarksPrintOnlyInTheBoxesOfThePaper)
{
    const QVariant none;
    const struct {
        QVariant lx, xb;
        std::optional<int> visitX, sexX;  // layout units; none: no mark
    } cases[] = {
        {QStringLiteral("门诊"), QStringLiteral("男"), 952, 227},
        {QStringLiteral("急诊"), QStringLiteral("女"), 1161, 387},
        {QStringLiteral("住院"), QStringLiteral("女"), 1381, 387},
        // Nothing on the paper for these: no mark at the edge of the paper or in a wrong box.
        {QStringLiteral("体检"), QStringLiteral("男"), std::nullopt, 227},
        {none, none, std::nullopt, std::nullopt},
        {QStringLiteral("门诊"), QStringLiteral(" "), 952, std::nullopt},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lx.toString().toStdString() + " / " + c.xb.toString().toStdString());
        DataStore print(QStringLiteral("d_printsjmk"));
        ASSERT_TRUE(print.hasDefinition()) << print.lastError().toStdString();
        const long row = print.insertRow(0);
        print.setItem(row, QStringLiteral("xlh"), QStringLiteral("26030500001"));
        print.setItem(row, QStringLiteral("lx"), c.lx);
        print.setItem(row, QStringLiteral("xb"), c.xb);

        const QString path = dir.filePath(QStringLiteral("receipt.prn"));
        platform::print::PrintJob job(std::make_unique<platform::print::FileDestination>(path));
        const receipts::PrintOutcome outcome = receipts::printReceipt(print, job);
        ASSERT_TRUE(outcome.printed) << outcome.error.toStdString();
        const QByteArray bytes = readFile(path);
        EXPECT_TRUE(bytes.startsWith(QByteArray("\x1b\x43\x18", 3))) << bytes.left(8).toHex(' ').toStdString();
        const Reading r = read(bytes);
        EXPECT_EQ(r.unknown, QString());
        EXPECT_EQ(r.pageLines, 24);
        EXPECT_EQ(r.pages, 1);

        const auto marks = find(r, QStringLiteral("√"));
        QList<std::pair<int, int>> got;
        for (const Printed &m : marks)
            got << std::pair{m.y180, m.x60};
        QList<std::pair<int, int>> expected;
        if (c.visitX)
            expected << std::pair{down(304), across(*c.visitX)};
        if (c.sexX)
            expected << std::pair{down(420), across(*c.sexX)};
        EXPECT_EQ(got, expected);
    }
}

// Every text of a receipt of the widest values, printed through a real queue and read back from
// what its device received, lies inside its box on the paper form, shares no paper with another
// text of its line and stands in its box as the view aligns it, whatever the printer's offsets.
TEST(ReceiptPrint, WidestValuesStayInsideTheirBoxes)
{
    REQUIRE_PRINT_SCHEDULER();
    DataStore print(QStringLiteral("d_printsjmk"));
    ASSERT_TRUE(print.hasDefinition()) << print.lastError().toStdString();
    widest_receipt::fill(print);
    // The first column's item names start half a millimetre from the paper's edge: 1.2 mm to the
    // left puts the start of their box off the paper, and they start at its edge.
    const platform::print::PrintOffsets cases[] = {{0, 0}, {2.3, 1.7}, {-1.2, -0.9}};
    for (const auto &offsets : cases) {
        SCOPED_TRACE(testing::Message() << "offsets " << offsets.acrossMm << " mm, " << offsets.downMm << " mm");
        const int before = cups_testing::lastJob(cups_testing::kQueue);
        const receipts::PrintOutcome outcome =
            receipts::printReceipt(print, platform::print::PrintSettings{platform::print::PrintTarget::queue(cups_testing::kQueue), offsets});
        ASSERT_TRUE(outcome.printed) << outcome.error.toStdString();
        const auto jobs = cups_testing::jobsAfter(cups_testing::kQueue, before);
        ASSERT_EQ(jobs.size(), 1);
        const QByteArray bytes = cups_testing::deviceBytes(cups_testing::kQueue, jobs[0].id);
        ASSERT_TRUE(bytes.startsWith(receipts::receiptSetUpBytes())) << bytes.left(8).toHex(' ').toStdString();

        const Reading r = read(bytes);
        EXPECT_EQ(r.unknown, QString());
        EXPECT_EQ(r.pages, 1);
        // The preview is the paper: the same images dot for dot, the characters in their cells.
        // Every value prints whole.
        const platform::print::Paper paper = platform::print::layOutPaper(platform::print::placeTexts(print), offsets);
        EXPECT_EQ(previewMismatches(r, previewPage(paper), 0), QStringList());
        for (const platform::print::PaperWord &w : paper.words)
            EXPECT_FALSE(w.cut) << w.text.toStdString();
        const widest_receipt::Overlay o = widest_receipt::overlay(r, print, offsets);
        EXPECT_EQ(o.missing, QStringList());
        EXPECT_EQ(o.extra, QStringList());
        EXPECT_EQ(o.collisions(), QStringList());
        EXPECT_EQ(overlapping(r), QStringList());
        for (const widest_receipt::Placed &p : o.placed) {
            SCOPED_TRACE(p.object.toStdString() + " " + p.printed.text.toStdString());
            EXPECT_EQ(p.beyondMm(), 0);
            // The date's words stand where the view's font puts them.
            if (p.object != QLatin1String("rq"))
                EXPECT_EQ(widest_receipt::alignmentFault(p), QString());
        }
    }
}

// What each box of the form holds whole, beside the widest texts of its line, for the settings
// windows to tell: a Chinese character of the narrowest image takes 16 dots, a letter or digit 8.
TEST(ReceiptPrint, EachBoxHoldsSoManyCharactersWhole)
{
    const struct {
        const char *object;
        int characters;
        QString whole, cut;
    } cases[] = {
        {"sfdw", 18, QStringLiteral("青石县青石镇东关社区卫生服务中心"), QStringLiteral("青石市青石县青石镇东关社区卫生服务中心")},
        {"yylx", 9, QStringLiteral("社区卫生服务中心"), QStringLiteral("社区卫生服务中心分站")},
        {"jsfs", 8, QStringLiteral("城镇职工医保"), QStringLiteral("城乡居民基本医疗保险")},
        {"sfy", 5, QStringLiteral("司马文静"), QStringLiteral("阿依古丽·买买提")},
        {"shy", 6, QStringLiteral("欧阳建国"), QStringLiteral("阿依古丽·买买提")},
        // Beside 999,999.99, the first column's names have the room of six.
        {"t_sfxm21", 6, QStringLiteral("中药配方颗粒"), QStringLiteral("中药配方颗粒剂")},
        {"t_sfxm29", 6, QStringLiteral("中药配方颗粒"), QStringLiteral("中药配方颗粒剂")},
        {"t_sfxm22", 8, QStringLiteral("中医辨证论治费"), QStringLiteral("中医辨证论治诊查费")},
        {"t_sfxm27", 8, QStringLiteral("针灸推拿治疗费"), QStringLiteral("针灸推拿中医治疗费")},
        {"t_sfxm212", 8, QStringLiteral("一次性材料费"), QStringLiteral("一次性医用卫生材料")},
        // Letters and digits take half the room.
        {"jsfs", 8, QStringLiteral("MEDICARE-CARD-01"), QStringLiteral("MEDICARE-CARD-0001")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.object) + " " + c.whole.toStdString());
        const QString object = QString::fromLatin1(c.object);
        const receipts::ReceiptFit whole = receipts::receiptFit(object, c.whole);
        EXPECT_TRUE(whole.whole);
        EXPECT_EQ(whole.characters, c.characters);
        const receipts::ReceiptFit cut = receipts::receiptFit(object, c.cut);
        EXPECT_FALSE(cut.whole);
        EXPECT_EQ(cut.characters, c.characters);
    }
    EXPECT_TRUE(receipts::receiptFit(QStringLiteral("yylx"), QString()).whole);
}

// The receipt form and its item grid, as both receipt windows set them up, show the unit, the
// patient's name, the hospital type, the settlement method, the users and the item names with the
// very characters the paper prints for them: the longest that print whole show whole, narrowed
// inside their boxes, and one character more shows cut where the paper cuts it, its whole text
// its tooltip.
TEST(ReceiptPrint, TheFormAndTheGridShowTheNamesAsThePaperPrintsThem)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    const QString money = QStringLiteral("999,999.99");
    const struct {
        const char *screen;   // a column of d_sfsj, or a name field of the grid
        long row;             // the grid's row, which is the slot; 1 on the form
        const char *paper;    // the box of d_printsjmk it prints in
        QString name;
        QString amount;       // the item's amount beside it
        bool cut;
        QString visit = {};   // the visit type, whose mark stands on the patient's name's line
    } cases[] = {
        {"sfdw", 1, "sfdw", QStringLiteral("青石县青石镇东关新村社区卫生服务中心"), {}, false},
        {"sfdw", 1, "sfdw", QStringLiteral("青石市青石县青石镇东关新村社区卫生服务中心"), {}, true},
        // The patient's name prints up to the visit type's mark: 门诊's stands first, 住院's last.
        {"xm", 1, "xm", QStringLiteral("阿卜杜热合曼买买提依明艾力江木拉提"), {}, false, QStringLiteral("门诊")},
        {"xm", 1, "xm", QStringLiteral("阿卜杜热合曼买买提依明艾力江木拉提甫"), {}, true, QStringLiteral("门诊")},
        {"xm", 1, "xm", QStringLiteral("阿卜杜热合曼买买提依明艾力江木拉提甫"), {}, false, QStringLiteral("住院")},
        {"yylx", 1, "yylx", QStringLiteral("中西医结合专科医院"), {}, false},
        {"yylx", 1, "yylx", QStringLiteral("社区卫生服务中心"), {}, false},
        {"jsfs", 1, "jsfs", QStringLiteral("城乡居民医疗保险"), {}, false},
        {"jsfs", 1, "jsfs", QStringLiteral("城乡居民基本医疗保险"), {}, true},
        {"shy", 1, "shy", QStringLiteral("阿依古丽娜"), {}, false},
        {"sfy", 1, "sfy", QStringLiteral("阿依古丽娜"), {}, false},
        {"sfy", 1, "sfy", QStringLiteral("阿依古丽·买买提"), {}, true},
        // Beside the widest amount a drug item has the room of six; beside a small one, more.
        {"sfxm2_1", 1, "t_sfxm21", QStringLiteral("中药饮片加工"), money, false},
        {"sfxm2_1", 1, "t_sfxm21", QStringLiteral("中药饮片加工费"), money, true},
        {"sfxm2_1", 9, "t_sfxm29", QStringLiteral("中药饮片加工费"), QStringLiteral("12.50"), false},
        {"sfxm2_2", 2, "t_sfxm22", QStringLiteral("中医专家辨证论治"), money, false},
        {"sfxm2_2", 10, "t_sfxm210", QStringLiteral("中医辨证论治诊查费"), money, true},
        {"sfxm2_3", 7, "t_sfxm27", QStringLiteral("针灸推拿中医治疗"), money, false},
        {"sfxm2_4", 4, "t_sfxm24", QStringLiteral("一次性医用耗材费"), money, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.name.toStdString() + " " + c.visit.toStdString());
        const QString screenObject = QString::fromLatin1(c.screen);
        const QString paperObject = QString::fromLatin1(c.paper);
        const bool item = screenObject.startsWith(QLatin1String("sfxm2_"));

        // The paper: the widest receipt with this name in its box.
        DataStore print(QStringLiteral("d_printsjmk"));
        ASSERT_TRUE(print.hasDefinition()) << print.lastError().toStdString();
        widest_receipt::fill(print);
        if (item)
            print.modify(QStringLiteral("%1.Text=%2 t_xmje%3.Text=%4")
                             .arg(paperObject, platform::dataview::quoteValue(c.name))
                             .arg(c.row)
                             .arg(platform::dataview::quoteValue(c.amount)));
        else
            print.setItem(1, paperObject, c.name);
        if (!c.visit.isEmpty())
            print.setItem(1, QStringLiteral("lx"), c.visit);
        const platform::print::Paper paper = platform::print::layOutPaper(platform::print::placeTexts(print));
        QString printed;
        bool cut = false;
        for (const platform::print::PaperWord &w : paper.words)
            if (paper.texts[w.source].object == paperObject) {
                printed += w.text;
                cut = cut || w.cut;
            }
        EXPECT_EQ(cut, c.cut) << printed.toStdString();

        // The screen: the form and the grid the receipt windows show.
        DataStore form(QStringLiteral("d_sfsj"));
        DataStore grid(QStringLiteral("d_retrievesfsjsfxm"));
        ASSERT_TRUE(form.hasDefinition() && grid.hasDefinition());
        form.insertRow(0);
        for (int i = 0; i < receipts::kSlots; ++i)
            grid.insertRow(0);
        if (item) {
            grid.setItem(c.row, QStringLiteral("sfxm2"), c.name);
            grid.setItem(c.row, QStringLiteral("je"), c.amount.isEmpty() ? QVariant() : QVariant(QString(c.amount).remove(QLatin1Char(',')).toDouble()));
        } else {
            form.setItem(1, screenObject, c.name);
            form.setItem(1, QStringLiteral("lx"), c.visit.isEmpty() ? print.getItem(1, QStringLiteral("lx")) : QVariant(c.visit));
        }
        const DataStore &shown = item ? grid : form;
        platform::dataview::PaintOptions options;
        options.printedText = item ? receipts::gridNamesAsPrinted(grid) : receipts::formNamesAsPrinted(form);
        testing_support::TextRecorder device(QSize(1200, 800));
        {
            QPainter p(&device);
            platform::dataview::paintView(p, shown, options);
        }
        const QRectF box = platform::dataview::objectRect(shown, options, screenObject, c.row);
        const testing_support::DrawnText drawn = device.inside(box);
        EXPECT_EQ(drawn.text, printed);
        EXPECT_GE(drawn.rect.left(), box.left() - 0.5);
        EXPECT_LE(drawn.rect.right(), box.right() + 0.5);
        EXPECT_EQ(platform::dataview::cutText(shown, options, screenObject, c.row), c.cut ? c.name : QString());
    }
}

TEST(ReceiptPrint, JobNameAndSetUpBytes)
{
    EXPECT_EQ(receipts::receiptJobName(), QStringLiteral("Pellamy2013"));
    EXPECT_EQ(receipts::receiptSetUpBytes(), QByteArray::fromHex("1b4318"));
}

} // namespace
