// The Print button through the real print scheduler of the test run: a new receipt is stored
// once, locked and printed on the default queue as the pre-printed form expects it; a locked
// receipt prints again unchanged; a print that fails says why and loses nothing.
#include "w_sj_test_support.h"

#include "platform/print/paper.h"
#include "platform/print/placement.h"
#include "platform/print/print_job.h"
#include "receipt_admin/stored_print.h"
#include "receipts/receipt.h"
#include "receipts/receipt_print.h"
#include "tests/platform/print/cups_test_support.h"
#include "tests/platform/print/escp_reader.h"
#include "tests/platform/print/preview_page.h"
#include "tests/receipts/widest_receipt.h"

#include <QPushButton>
#include <QRegularExpression>

#include <cmath>

using namespace w_sj_testing;
using namespace escp_reading;

namespace {

const QString kPrintQuestion = QStringLiteral("您确定要打印票据吗？");
const QString kPrinted = QStringLiteral("已完成打印操作！");

// The twelve slots of the item grid, filled in grid order: four fee categories across, three
// lines down. Slot i holds item i of this list.
const QStringList kItems{QStringLiteral("西药费"),   QStringLiteral("挂号费"), QStringLiteral("治疗费"), QStringLiteral("床位费"),
                         QStringLiteral("中成药费"), QStringLiteral("诊查费"), QStringLiteral("化验费"), QStringLiteral("护理费"),
                         QStringLiteral("中草药费"), QStringLiteral("出诊费"), QStringLiteral("检查费"), QStringLiteral("材料费")};
double amount(int slot) { return slot == 7 ? 1234.5 : slot * 10 + 0.5; }

class PrintTest : public ReceiptWindowTest {
protected:
    // An emergency receipt of a woman, four items to each fee category.
    w_sj *ready(bool allSlots = false)
    {
        if (allSlots)
            exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values ('出诊费', '诊查费', 0, 0, null, 1)"));
        w_sj *w = openForPatient();
        auto &form = w->dw_1->store();
        form.setItem(1, QStringLiteral("xb"), QStringLiteral("女"));
        form.setItem(1, QStringLiteral("lx"), QStringLiteral("急诊"));
        w->ue_jsje();
        if (allSlots) {
            for (int slot = 1; slot <= 12; ++slot)
                fillSlot(w, slot, kItems[slot - 1], QString::number(amount(slot)));
        } else {
            fillSlot(w, 1, QStringLiteral("西药费"), QStringLiteral("100"));
        }
        return w;
    }
    void print(w_sj *w, int answer = 1)
    {
        responder.answer(answer);
        w->cb_2->click();
    }
    // The one job printed on the queue since `before`, as its device received it.
    QByteArray printedSince(const QString &queue, int before)
    {
        const auto jobs = cups_testing::jobsAfter(queue, before);
        EXPECT_EQ(jobs.size(), 1);
        if (jobs.size() != 1)
            return {};
        EXPECT_EQ(jobs[0].title, QStringLiteral("Pellamy2013"));
        EXPECT_TRUE(jobs[0].completed()) << jobs[0].state;
        return cups_testing::deviceBytes(queue, jobs[0].id);
    }
};

// Where the renderer puts a right-aligned amount: its last character ends on the last head step
// (1/60 inch) inside the box. Amounts are set in 9 points, printed at 17.14 characters per inch.
int rightAligned(double x, double width, const QString &text)
{
    return int(std::floor((inchesAcross(x + width) - text.size() * 7.0 / 120.0) * 60.0 + 1e-6));
}

// Every text printed on one line of the form, left to right, with its head position.
QList<std::pair<int, QString>> line(const Reading &r, double y)
{
    QList<std::pair<int, QString>> out;
    for (const Printed &p : at(r, down(y)))
        out << std::pair{p.x60, p.text};
    return out;
}

TEST_P(PrintTest, NewReceiptIsStoredLockedAndPrintedOnTheDefaultQueue)
{
    REQUIRE_PRINT_SCHEDULER();
    usePrinter("");  // no printer named: the scheduler's default queue
    w_sj *w = ready(true);
    const QString serial = w->dw_1->store().getItemString(1, QStringLiteral("xlh"));
    const int before = cups_testing::lastJob(cups_testing::kDefaultQueue);
    print(w);
    ASSERT_EQ(texts(), (QStringList{kPrintQuestion, kPrinted}));
    EXPECT_FALSE(w->dw_1->isEnabled());
    EXPECT_FALSE(w->dw_2->isEnabled());
    EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ?"), {serial}), 1);

    const QByteArray bytes = printedSince(cups_testing::kDefaultQueue, before);
    // The page length first, then the modes the form relies on whatever the printer was left in:
    // proportional off, double width off, no added spacing, not emphasised.
    ASSERT_TRUE(bytes.startsWith(QByteArray("\x1b\x43\x18", 3) + QByteArray::fromHex("1b7000" "1b5700" "1b2000" "1b46")))
        << bytes.left(16).toHex(' ').toStdString();
    const Reading r = read(bytes);
    EXPECT_EQ(r.unknown, QString());
    EXPECT_EQ(r.pageLines, 24);
    EXPECT_EQ(r.pages, 1);
    // The two marks print bold, as the print form's font gives them; nothing else does.
    for (const Printed &p : r.texts)
        EXPECT_EQ(p.bold, p.text == QStringLiteral("√")) << p.text.toStdString();
    EXPECT_EQ(find(r, QStringLiteral("√")).size(), 2);

    // Serial on the first line; the date as year, month and day in the paper's boxes.
    EXPECT_EQ(line(r, 128), (QList<std::pair<int, QString>>{{across(206), serial}, {across(736), QStringLiteral("S123")}}));
    const auto date = line(r, 192);
    ASSERT_EQ(date.size(), 3);
    EXPECT_EQ(date[0], (std::pair{across(2085), QStringLiteral("2026")}));
    EXPECT_EQ(date[1].second, QStringLiteral("03"));
    EXPECT_EQ(date[2].second, QStringLiteral("05"));
    EXPECT_LE(at(r, down(192)).last().right, inchesAcross(2085 + 704));
    // The marks: 急诊 and 女.
    EXPECT_EQ(line(r, 304), (QList<std::pair<int, QString>>{{across(1161), QStringLiteral("√")}}));
    const auto sexLine = line(r, 420);
    ASSERT_FALSE(sexLine.isEmpty());
    EXPECT_EQ(sexLine[0], (std::pair{across(387), QStringLiteral("√")}));
    // Shares of the total, with thousands grouped and two decimals.
    const QRegularExpression money(QStringLiteral("^\\d{1,3}(,\\d{3})*\\.\\d\\d$"));
    const auto shares = line(r, 424);
    ASSERT_EQ(shares.size(), 2);
    for (const auto &[x, text] : shares)
        EXPECT_TRUE(money.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(shares[1].first, rightAligned(1591, 375, shares[1].second));
    // Grid row i in slot i: the categories across, the lines down; names left, amounts right.
    const double lineY[] = {608, 708, 804};
    const double nameX[] = {9, 603, 1312, 2053};
    const double amountX[] = {242, 914, 1623, 2341};
    const double amountWidth[] = {288, 366, 370, 352};
    for (int l = 0; l < 3; ++l) {
        QList<std::pair<int, QString>> expected;
        for (int c = 0; c < 4; ++c) {
            const int slot = l * 4 + c + 1;
            const QString money = QString::number(amount(slot), 'f', 2).replace(QStringLiteral("1234"), QStringLiteral("1,234"));
            const double nx = slot == 7 || slot == 11 ? 1317 : nameX[c];
            const double ax = slot == 10 ? 910 : amountX[c];
            expected << std::pair{across(nx), kItems[slot - 1]} << std::pair{rightAligned(ax, amountWidth[c], money), money};
        }
        EXPECT_EQ(line(r, lineY[l]), expected) << "line " << l + 1;
    }
    // The total in capital numerals, one per box, and in figures.
    QList<std::pair<int, QString>> total;
    const int numeralX[] = {631, 805, 978, 1152, 1321, 1495, 1669, 1842};
    const QString numerals = QStringLiteral("零零壹玖伍零零零");
    for (int i = 0; i < 8; ++i)
        total << std::pair{across(numeralX[i]), QString(numerals[i])};
    total << std::pair{across(2121), QStringLiteral("1,950.00")};
    EXPECT_EQ(line(r, 1012), total);

    // Print again: the same receipt, no second save, no other serial; No prints nothing.
    const int second = cups_testing::lastJob(cups_testing::kDefaultQueue);
    print(w);
    EXPECT_EQ(texts().mid(2), (QStringList{kPrintQuestion, kPrinted}));
    EXPECT_EQ(printedSince(cups_testing::kDefaultQueue, second).toHex(' '), bytes.toHex(' '));
    EXPECT_EQ(count(QStringLiteral("sfsj")), 1);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("xlh")), serial);
    const int third = cups_testing::lastJob(cups_testing::kDefaultQueue);
    print(w, 2);
    EXPECT_EQ(cups_testing::lastJob(cups_testing::kDefaultQueue), third);
    EXPECT_FALSE(w->dw_1->isEnabled());
}

// The longest names clinics type, as the settings give them to the window: a unit of sixteen
// characters, a hospital type of eight, a settlement method of six, a cashier of four, items of
// six characters in every slot, those of the first column beside amounts as wide as 999,999.99
// (a receipt holds no more than that in all). Printed through the queue with the offsets
// printers need, every text lies inside its box, shares paper with no other and keeps its
// alignment; the preview is the paper; nothing is cut.
TEST_P(PrintTest, LongestNamesOfTheSettingsPrintInsideTheirBoxesAtEveryOffset)
{
    REQUIRE_PRINT_SCHEDULER();
    const QString unit = QStringLiteral("青石县青石镇东关社区卫生服务中心");
    const QString hospital = QStringLiteral("社区卫生服务中心");
    const QString method = QStringLiteral("城镇职工医保");
    const QString cashier = QStringLiteral("司马文静");
    // Three items of six characters in each category, one for each line of slots.
    const QStringList items[] = {
        {QStringLiteral("中药配方颗粒"), QStringLiteral("西药注射制剂"), QStringLiteral("生物制品药费")},
        {QStringLiteral("中医辨证论治"), QStringLiteral("专家门诊诊查"), QStringLiteral("急诊留观诊查")},
        {QStringLiteral("针灸推拿治疗"), QStringLiteral("中医定向透药"), QStringLiteral("康复理疗治疗")},
        {QStringLiteral("一次性材料费"), QStringLiteral("医用耗材费用"), QStringLiteral("救护车出车费")},
    };
    s_adwmc = unit;
    s_ayylx = hospital;
    s_ausername = cashier;
    exec(QStringLiteral("insert into jsfs (jsfs, bz) values (?, null)"), {method});
    for (int c = 0; c < 4; ++c)
        for (const QString &item : items[c])
            exec(QStringLiteral("insert into sfxm (sfxm2, sfxm, mrje, ifzf, bz, choose) values (?, ?, 0, 0, null, 1)"),
                 {item, receipts::feeCategories()[c]});

    w_sj *w = openForPatient();
    choose(w->dw_1, QStringLiteral("jsfs"), method);
    QList<widest_receipt::Field> expected{
        {QStringLiteral("sfdw"), {}, {unit}},
        {QStringLiteral("yylx"), {}, {hospital}},
        {QStringLiteral("jsfs"), {}, {method}},
        {QStringLiteral("sfy"), {}, {cashier}},
    };
    for (int slot = 1; slot <= 12; ++slot) {
        const bool first = (slot - 1) % 4 == 0;
        // 3 × 330,000.00 and 9 × 1,111.11: a total of 999,999.99.
        const QString item = items[(slot - 1) % 4][(slot - 1) / 4];
        fillSlot(w, slot, item, first ? QStringLiteral("330000") : QStringLiteral("1111.11"));
        expected << widest_receipt::Field{QStringLiteral("t_sfxm2%1").arg(slot), {}, {item}}
                 << widest_receipt::Field{QStringLiteral("t_xmje%1").arg(slot), {},
                                          {first ? QStringLiteral("330,000.00") : QStringLiteral("1,111.11")}};
    }
    expected << widest_receipt::Field{QStringLiteral("t_hzje"), {}, {QStringLiteral("999,999.99")}};

    const platform::print::PrintOffsets cases[] = {{0, 0}, {2.3, 1.7}, {-1.2, -0.9}};
    for (const auto &offsets : cases) {
        SCOPED_TRACE(testing::Message() << "offsets " << offsets.acrossMm << " mm, " << offsets.downMm << " mm");
        usePrinter(QStringLiteral("[Printer]\nQueue=%1\nOffsetAcross=%2\nOffsetDown=%3\n")
                       .arg(cups_testing::kQueue)
                       .arg(offsets.acrossMm)
                       .arg(offsets.downMm)
                       .toUtf8());
        const int before = cups_testing::lastJob(cups_testing::kQueue);
        print(w);
        ASSERT_EQ(texts().last(), kPrinted);
        const Reading r = read(printedSince(cups_testing::kQueue, before));
        EXPECT_EQ(r.unknown, QString());
        const auto &print = w->dw_7->store();
        const platform::print::Paper paper = platform::print::layOutPaper(platform::print::placeTexts(print), offsets);
        EXPECT_EQ(previewMismatches(r, previewPage(paper), 0), QStringList());
        for (const platform::print::PaperWord &word : paper.words)
            EXPECT_FALSE(word.cut) << word.text.toStdString();
        EXPECT_EQ(overlapping(r), QStringList());
        const widest_receipt::Overlay o = widest_receipt::overlay(r, print, offsets, expected);
        EXPECT_EQ(o.missing, QStringList());
        for (const widest_receipt::Placed &p : o.placed) {
            SCOPED_TRACE(p.object.toStdString());
            EXPECT_EQ(p.beyondMm(), 0);
            EXPECT_EQ(widest_receipt::alignmentFault(p), QString());
        }
    }
    EXPECT_EQ(count(QStringLiteral("sfsj")), 1);
}

// A print that fails says so and why; the receipt stays stored and locked, and the next Print
// prints it without storing it again.
TEST_P(PrintTest, FailedPrintIsReportedAndTheReceiptCanBePrintedAgain)
{
    REQUIRE_PRINT_SCHEDULER();
    const QString deadServer = printDir.filePath(QStringLiteral("stopped-scheduler.sock"));
    const struct {
        const char *name;
        QByteArray settings;
        QString reason;
    } cases[] = {
        {"scheduler not running", "[Printer]\nServer=" + deadServer.toUtf8() + "\n",
         QStringLiteral("打印票据出错：打印服务（%1）没有应答：").arg(deadServer)},
        {"queue refusing jobs", "[Printer]\nQueue=quillon-closed\n", QStringLiteral("打印票据出错：打印机“quillon-closed”")},
        {"no such queue", "[Printer]\nQueue=quillon-nosuch\n", QStringLiteral("打印票据出错：没有打印机“quillon-nosuch”：")},
        {"file that cannot be written", "[Printer]\nFile=" + printDir.filePath(QStringLiteral("nosuch/receipt.prn")).toUtf8() + "\n",
         QStringLiteral("打印票据出错：无法打开文件%1：").arg(printDir.filePath(QStringLiteral("nosuch/receipt.prn")))},
    };
    long stored = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        usePrinter(c.settings);
        w_sj *w = ready();
        const QString serial = w->dw_1->store().getItemString(1, QStringLiteral("xlh"));
        const qsizetype first = responder.boxes().size();
        print(w);
        ASSERT_EQ(responder.boxes().size(), first + 2);
        const auto &failure = responder.boxes().last();
        EXPECT_EQ(failure.title, QStringLiteral("错误提示"));
        EXPECT_TRUE(failure.text.startsWith(QStringLiteral("打印票据出错："))) << failure.text.toStdString();
        // The program's own words are Chinese; what the print scheduler or the system said follows them.
        EXPECT_TRUE(failure.text.startsWith(c.reason)) << failure.text.toStdString();
        EXPECT_TRUE(failure.text.endsWith(QStringLiteral("\n收据已保存，检查打印机后可再次打印。"))) << failure.text.toStdString();
        EXPECT_EQ(count(QStringLiteral("sfsj"), QStringLiteral("xlh = ?"), {serial}), 1);
        EXPECT_EQ(count(QStringLiteral("sfsj")), ++stored);
        EXPECT_FALSE(w->dw_1->isEnabled());
        EXPECT_FALSE(w->dw_2->isEnabled());

        // The printer is back: the same receipt prints, stored once.
        usePrinter("");
        const int before = cups_testing::lastJob(cups_testing::kDefaultQueue);
        print(w);
        EXPECT_EQ(texts().last(), kPrinted);
        EXPECT_EQ(count(QStringLiteral("sfsj")), stored);
        const Reading r = read(printedSince(cups_testing::kDefaultQueue, before).mid(3));
        EXPECT_EQ(find(r, serial).size(), 1);
    }
}

// A stored receipt's job made again from the database, as the render tool writes it, is byte for
// byte the job the window printed; a serial that is not stored says so.
TEST_P(PrintTest, StoredReceiptPrintsAgainAsTheWindowPrintedIt)
{
    w_sj *w = ready();
    const QString serial = w->dw_1->store().getItemString(1, QStringLiteral("xlh"));
    print(w);
    ASSERT_EQ(texts().last(), kPrinted);
    QFile printed(printDir.filePath(QStringLiteral("receipt.prn")));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));

    platform::dataview::DataStore again(QStringLiteral("d_printsjmk"));
    const receipt_admin::StoredPrint loaded = receipt_admin::loadStoredPrint(again, sqlca, serial);
    ASSERT_TRUE(loaded.ok) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.unplaced.empty());
    const QString path = printDir.filePath(QStringLiteral("again.prn"));
    platform::print::PrintJob job(std::make_unique<platform::print::FileDestination>(path));
    ASSERT_TRUE(receipts::printReceipt(again, job).printed);
    QFile made(path);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    EXPECT_EQ(made.readAll().toHex(' '), printed.readAll().toHex(' '));

    platform::dataview::DataStore none(QStringLiteral("d_printsjmk"));
    const receipt_admin::StoredPrint missing = receipt_admin::loadStoredPrint(none, sqlca, QStringLiteral("X99"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains(QStringLiteral("X99"))) << missing.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, PrintTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
