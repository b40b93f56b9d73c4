/*
 * Tests uf_setexceltitlecn, which asks for a save path, writes the view's captions and then each
 * row to that path as GBK text, and then runs a Spreadsheet step whose failure codes appear in an
 * error box. Each ExportTest starts from the d_listdw fixture with nine header captions and two
 * rows. A ScriptedResponder queues the answers for the save dialog and the message boxes, and it
 * records every request. The tests compare the written bytes with captionLine and dataLines, and
 * they check the return codes and the boxes shown. SpreadsheetStandIn tests the Spreadsheet class
 * on its own.
 */
#include "platform/automation/spreadsheet.h"
#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/text/gbk.h"
#include "platform/ui/scripted_responder.h"
#include "utility/dwlist.h"
#include "utility/export.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using platform::automation::Spreadsheet;
using platform::dataview::DataView;
using platform::ui::ScriptedResponder;

namespace {

// The box text that each successful export in these tests is checked against.
const QString successText = QStringLiteral("已经成功导出数据!");

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A file that is absent or unreadable yields a marker that never equals an expected export,
    // even one made of the caption line only.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE can be used here because the helper returns void. A failed open ends only this
    // helper and not the calling test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Puts a factory in place for one test and the stand-in back afterwards.
struct FactoryOverride {
    explicit FactoryOverride(platform::automation::SpreadsheetFactory f)
        : previous(platform::automation::setSpreadsheetFactory(std::move(f))) {}
    ~FactoryOverride() { platform::automation::setSpreadsheetFactory(previous); }
    // Holds the factory that setSpreadsheetFactory returned. The destructor reinstalls it even
    // when an ASSERT leaves the enclosing loop body early.
    platform::automation::SpreadsheetFactory previous;
};

// Fails when connecting, so the export reports ClassNotFound without opening anything.
struct NoSpreadsheet : Spreadsheet {
    int connectToNewObject(const QString &) override { return platform::automation::ClassNotFound; }
};
// Overrides only openWorkbook, so connecting succeeds and the export fails at the open step with
// CannotOpen.
struct UnreadableWorkbook : Spreadsheet {
    int openWorkbook(const QString &) override { return platform::automation::CannotOpen; }
};

class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixture view definitions such as d_listdw and t_widths are resolved through this path.
        platform::dataview::addViewSearchPath(QStringLiteral(QUILLON_SOURCE_DIR "/tests/utility/fixtures"));
        ASSERT_EQ(dw.setDataObject(QStringLiteral("d_listdw")), 1);
        // The first caption holds a double and a single quote. It checks that quotedPropertyValue
        // survives modify and that the export writes the quotes raw, as captionLine shows.
        const char *headers[][2] = {
            {"dwmc", "单位\"名称'"}, {"dz", "地址"},   {"lxdh", "联系电话"},   {"czdh", "传真"},   {"xylx", "医院类型"},
            {"xsw", "小数位"},       {"mrlx", "默认"}, {"iflxh", "改流水号"}, {"ifrq", "改日期"},
        };
        for (const auto &h : headers)
            ASSERT_EQ(dw.store().modify(QString::fromLatin1(h[0]) + QStringLiteral("_t.Text=") +
                                        quotedPropertyValue(QString::fromUtf8(h[1]))),
                      QString());
        // The values follow the column order dwmc, dz, lxdh, czdh, xylx, xsw, mrlx, iflxh, ifrq.
        // The null czdh comes out as an empty field between two tabs.
        addRow({QStringLiteral("青石镇卫生院"), QStringLiteral("人民路18号"), QStringLiteral("0571-1"), QString(),
                QStringLiteral("乡镇卫生院"), 2, 0, 1, 0});
        addRow({QStringLiteral("第二行"), QString(), QString(), QStringLiteral("0571-2"), QString(), 1, 1, 0, 1});
    }
    void addRow(const QVariantList &values)
    {
        // The second row comes out after the first, as dataLines expects, so insertRow(0) places a
        // new row after the existing ones.
        const long row = dw.store().insertRow(0);
        for (int c = 0; c < values.size(); ++c) {
            // Null values are skipped, so their cells stay unset. Columns are numbered from 1,
            // which means values[0] goes to column 1.
            if (!values[c].isNull()) {
                ASSERT_EQ(dw.store().setItem(row, c + 1, values[c]), 1);
            }
        }
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    static QString captionLine()
    {
        // The SetUp captions in column order, joined by tabs and ended with CR LF.
        return QStringLiteral("单位\"名称'\t地址\t联系电话\t传真\t医院类型\t小数位\t默认\t改流水号\t改日期\r\n");
    }
    static QString dataLines()
    {
        // Each empty cell leaves nothing between its tabs. In "第二行\t\t\t0571-2", dz and lxdh are
        // empty before czdh.
        return QStringLiteral("青石镇卫生院\t人民路18号\t0571-1\t\t乡镇卫生院\t2\t0\t1\t0\r\n"
                              "第二行\t\t\t0571-2\t\t1\t1\t0\t1\r\n");
    }

    QTemporaryDir dir;
    DataView dw;
    // Queues save paths and button numbers for the export to consume, and records each save
    // request and box.
    ScriptedResponder responder;
};

TEST_F(ExportTest, CaptionsThenRowsInGbkWithCrLf)
{
    const QString file = path(QStringLiteral("报表.xls"));
    responder.answerSave(file);
    EXPECT_EQ(uf_setexceltitlecn(&dw), 0);

    const QByteArray bytes = readBytes(file);
    EXPECT_EQ(bytes, platform::text::toGbk(captionLine() + dataLines()));
    // Equal counts mean that every LF is preceded by a CR, so no line ends in a bare LF.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << "every line ends in CR LF";

    ASSERT_EQ(responder.saveRequests().size(), 1);
    const auto &save = responder.saveRequests().first();
    EXPECT_EQ(save.title, QStringLiteral("保存文件"));
    EXPECT_EQ(save.filter, QStringLiteral("Excel文件(*.xls)"));
    EXPECT_EQ(save.defaultSuffix, QStringLiteral("xls"));
    // The dialog is opened without a starting folder.
    EXPECT_TRUE(save.directory.isEmpty());

    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes()[0].text, successText);
    EXPECT_EQ(responder.boxes()[0].buttons, platform::ui::Ok);
}

TEST_F(ExportTest, AmountsGoOutAsTheScreenShowsThemWithoutTheirBinaryRest)
{
    // Replaces the SetUp view, so only the single row inserted here is exported.
    ASSERT_EQ(dw.setDataObject(QStringLiteral("d_reportsfsj2")), 1);
    const long row = dw.store().insertRow(0);
    dw.store().setItem(row, QStringLiteral("xlh"), QStringLiteral("26121400001"));
    dw.store().setItem(row, QStringLiteral("ybje"), 100.27 + 1000.1);  // 1100.3700000000001 as a double
    dw.store().setItem(row, QStringLiteral("grje"), 0.1 + 0.2);
    dw.store().setItem(row, QStringLiteral("yjje"), 50.0);
    const QString file = path(QStringLiteral("汇总.xls"));
    responder.answerSave(file);
    EXPECT_EQ(uf_setexceltitlecn(&dw), 0);
    // The trailing CR LF leaves an empty last element, so a header line and one data line give at
    // least two elements.
    const QStringList lines = platform::text::fromGbk(readBytes(file)).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 2);
    const QStringList names = lines[0].split(QLatin1Char('\t'));
    const QStringList values = lines[1].split(QLatin1Char('\t'));
    // Equal counts show that no formatted amount added or lost a tab field.
    ASSERT_EQ(values.size(), names.size());
    // The expected texts drop the binary remainder. 0.1 + 0.2 is stored as 0.30000000000000004 but
    // must come out as "0.3", and 50.0 must come out as "50".
    const std::pair<const char *, const char *> amounts[] = {{"Ybje", "1100.37"}, {"Grje", "0.3"}, {"Yjje", "50"}};
    for (const auto &[header, text] : amounts)
        EXPECT_EQ(values.value(names.indexOf(QString::fromLatin1(header))), QString::fromLatin1(text)) << header;
}

TEST_F(ExportTest, EndingsWithoutAFurtherMessage)
{
    // Cancelled dialog: nothing written, nothing asked.
    EXPECT_EQ(uf_setexceltitlecn(&dw), -1);
    // With no save answer queued, the dialog counts as cancelled, and the function returns -1
    // without showing a box.
    EXPECT_TRUE(responder.boxes().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);

    // An existing file and the answer No: the file stays byte for byte.
    const QString file = path(QStringLiteral("old.xls"));
    // The explicit length of 26 keeps every byte, including the non-text bytes and the ending
    // without a line end, so any rewrite shows up.
    const QByteArray old("old\tcontent\xff\xfe\r\nno line end", 26);
    writeBytes(file, old);
    // Answer 2 is No on the YesNo overwrite question; the next test answers 1 to replace the file.
    responder.answerSave(file).answer(2);
    EXPECT_EQ(uf_setexceltitlecn(&dw), -1);
    EXPECT_EQ(readBytes(file), old);
    ASSERT_EQ(responder.boxes().size(), 1);
    const auto &box = responder.boxes()[0];
    EXPECT_EQ(box.title, QStringLiteral("操作提示"));
    // The question names the full chosen path, followed by the overwrite prompt.
    EXPECT_EQ(box.text, file + QStringLiteral("已经存在,是否覆盖?"));
    EXPECT_EQ(box.buttons, platform::ui::YesNo);
    EXPECT_EQ(box.defaultButton, 1);
    EXPECT_EQ(box.icon, platform::ui::Question);
    // The queued No was consumed, which shows the question was actually asked.
    EXPECT_EQ(responder.pendingAnswers(), 0);
}

TEST_F(ExportTest, ExistingFileAnsweredYesIsReplaced)
{
    const QString file = path(QStringLiteral("old.xls"));
    // 5000 bytes is far longer than the export, so a rewrite that failed to truncate would leave
    // trailing 'x' bytes and the comparison would fail.
    writeBytes(file, QByteArray(5000, 'x'));
    responder.answerSave(file).answer(1);
    EXPECT_EQ(uf_setexceltitlecn(&dw), 0);
    EXPECT_EQ(readBytes(file), platform::text::toGbk(captionLine() + dataLines()));
    // The first box is the overwrite question and the second is the success message.
    ASSERT_EQ(responder.boxes().size(), 2);
    EXPECT_EQ(responder.boxes()[1].text, successText);
}

TEST_F(ExportTest, FailedWriteIsReported)
{
    // The folder does not exist, so opening the file for writing fails.
    const QString file = path(QStringLiteral("no such folder/out.xls"));
    responder.answerSave(file);
    EXPECT_EQ(uf_setexceltitlecn(&dw), -1);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误信息"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("导出数据失败!"));
    EXPECT_EQ(responder.boxes()[0].buttons, platform::ui::Ok);
    // The failed write leaves no partial file behind.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ExportTest, NameWithoutExtensionGetsXls)
{
    responder.answerSave(path(QStringLiteral("bare")));
    EXPECT_EQ(uf_setexceltitlecn(&dw), 0);
    // The .xls suffix is added before writing, so nothing is created under the bare name.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("bare"))));
    EXPECT_EQ(readBytes(path(QStringLiteral("bare.xls"))), platform::text::toGbk(captionLine() + dataLines()));
}

TEST_F(ExportTest, ViewWithoutRowsGivesTheCaptionRowOnly)
{
    // reset empties the rows but keeps the definition, so the captions are still written.
    ASSERT_EQ(dw.store().reset(), 1);
    responder.answerSave(path(QStringLiteral("empty.xls")));
    EXPECT_EQ(uf_setexceltitlecn(&dw), 0);
    EXPECT_EQ(readBytes(path(QStringLiteral("empty.xls"))), platform::text::toGbk(captionLine()));
    EXPECT_EQ(responder.boxes().last().text, successText);
}

TEST_F(ExportTest, ColumnWithoutHeaderTextKeepsItsName)
{
    DataView widths;
    ASSERT_EQ(widths.setDataObject(QStringLiteral("t_widths")), 1);
    responder.answerSave(path(QStringLiteral("w.xls")));
    EXPECT_EQ(uf_setexceltitlecn(&widths), 0);
    const QString text = platform::text::fromGbk(readBytes(path(QStringLiteral("w.xls"))));
    // Every column in t_widths lacks header text, so each caption is the column name, in column
    // order.
    EXPECT_EQ(text, QStringLiteral("C5\tC9\tC10\tC20\tC21\tC30\tC31\tC50\tC51\tC120\tC121\tC255\tN\tL\tR\td\r\n"));
}

TEST_F(ExportTest, ViewKeepsRowsCurrentRowAndProperties)
{
    // A descending sort and current row 2 give state that the export could disturb. The snapshot
    // taken next is compared after the export.
    ASSERT_EQ(dw.store().setSort(QStringLiteral("dwmc D")), 1);
    ASSERT_EQ(dw.store().sort(), 1);
    ASSERT_EQ(dw.setRow(2), 1);
    const QString before = dw.store().toText(true);
    const QStringList properties{QStringLiteral("dwmc_t.Text"), QStringLiteral("DataWindow.Header.Height"),
                                 QStringLiteral("DataWindow.Table.Sort"), QStringLiteral("dz.Width")};
    QStringList values;
    for (const QString &p : properties)
        values << dw.store().describe(p);
    responder.answerSave(path(QStringLiteral("keep.xls")));
    ASSERT_EQ(uf_setexceltitlecn(&dw), 0);
    EXPECT_EQ(dw.store().toText(true), before);
    EXPECT_EQ(dw.getRow(), 2);
    // Both SetUp rows were inserted and set, and the export must neither reset nor update their
    // status.
    EXPECT_EQ(dw.store().modifiedCount(), 2) << "rows keep their status";
    for (int i = 0; i < properties.size(); ++i)
        EXPECT_EQ(dw.store().describe(properties[i]), values[i]) << properties[i].toStdString();
}

TEST_F(ExportTest, SpreadsheetFailuresLeaveTheWrittenFile)
{
    struct Case {
        const char *what;
        platform::automation::SpreadsheetFactory factory;
        int code;
    };
    const Case cases[] = {
        {"no spreadsheet", [] { return std::make_unique<NoSpreadsheet>(); }, platform::automation::ClassNotFound},
        {"workbook not opened", [] { return std::make_unique<UnreadableWorkbook>(); }, platform::automation::CannotOpen},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh override and a fresh responder for each case keep the factory and the box count
        // per case.
        FactoryOverride use(c.factory);
        ScriptedResponder answers;
        const QString file = path(QString::fromLatin1(c.what) + QStringLiteral(".xls"));
        answers.answerSave(file);
        // The return is -1 even though the file below is fully written.
        EXPECT_EQ(uf_setexceltitlecn(&dw), -1);
        ASSERT_EQ(answers.boxes().size(), 1);
        EXPECT_EQ(answers.boxes()[0].title, QStringLiteral("连接失败!"));
        // The error code returned by the failing Spreadsheet call is appended after CR LF.
        EXPECT_EQ(answers.boxes()[0].text, QStringLiteral("连接到EXCEL失败,请确认您的系统是否已经安装EXCEL!\r\n错误代码:") +
                                               QString::number(c.code));
        // Complete, captions included, as the one pass wrote it.
        EXPECT_EQ(readBytes(file), platform::text::toGbk(captionLine() + dataLines()));
    }
}

// The export used to save the names line and the rows, then have the spreadsheet read the file
// back, put the captions over the names and write it all again. Writing the captions with the
// header and each row as it is formatted must give the same bytes, also across the pieces the
// rows are handed out in and for values and captions that need cleaning or that GBK cannot hold.
TEST_F(ExportTest, OnePassGivesTheBytesOfTheTwoPassExport)
{
    // A caption with a tab and CR LF, and another with a character that GBK cannot encode, test
    // how captions are cleaned.
    ASSERT_EQ(dw.store().modify(QStringLiteral("lxdh_t.Text=") + quotedPropertyValue(QStringLiteral("联系\t电话\r\n"))),
              QString());
    ASSERT_EQ(dw.store().modify(QStringLiteral("czdh_t.Text=") + quotedPropertyValue(QStringLiteral("传真😀"))), QString());
    // A row value with a tab and line breaks, one that GBK cannot encode, and a euro sign test how
    // values are cleaned and encoded.
    addRow({QStringLiteral("带\t制表\r\n换行"), QStringLiteral("😀"), QStringLiteral("€"), QString(), QString(), 0, 0, 0, 0});
    // Enough rows for several pieces of the text.
    for (int i = 0; i < 3000; ++i)
        addRow({QStringLiteral("第%1家卫生院").arg(i), QStringLiteral("人民路%1号").repeated(3).arg(i), QString(),
                QStringLiteral("0571-%1").arg(i), QStringLiteral("乡镇卫生院"), i % 5, i % 2, 1, 0});

    // The two passes as they were.
    const QString before = path(QStringLiteral("two passes.xls"));
    // The expected file starts as the store's text encoded in GBK, with no caption row.
    writeBytes(before, platform::text::toGbk(dw.store().toText(true)));
    Spreadsheet sheet;
    ASSERT_EQ(sheet.connectToNewObject(QStringLiteral("Excel.Sheet")), 0);
    ASSERT_EQ(sheet.openWorkbook(before), 0);
    // Each column's header text is written into row 1 at the column's position. Headers read back
    // as "!" or "?" are skipped, which leaves the column names.
    for (long i = 1, count = viewColumnCount(dw.store()); i <= count; ++i) {
        const QString name = dw.store().describe(QStringLiteral("#%1.name").arg(i));
        const QString header = dw.store().describe(name + QStringLiteral("_t.text"));
        if (header != QLatin1String("!") && header != QLatin1String("?"))
            ASSERT_EQ(sheet.setCell(1, int(i), header), 0);
    }
    ASSERT_EQ(sheet.saveWorkbook(), 0);
    const QByteArray expected = readBytes(before);
    // Guards that 3000 added rows produced enough text to be handed out in several pieces.
    ASSERT_GT(expected.size(), 200000);

    const QString file = path(QStringLiteral("one pass.xls"));
    responder.answerSave(file);
    ASSERT_EQ(uf_setexceltitlecn(&dw), 0);
    const QByteArray bytes = readBytes(file);
    EXPECT_EQ(bytes.size(), expected.size());
    // Reports the offset of the first differing byte, which std::mismatch finds over both full
    // ranges.
    EXPECT_TRUE(bytes == expected) << "the files part at byte "
                                   << std::mismatch(bytes.begin(), bytes.end(), expected.begin(), expected.end()).first - bytes.begin();
    EXPECT_EQ(responder.boxes().last().text, successText);
}

TEST(SpreadsheetStandIn, OpensCaptionsAndSavesTabSeparatedText)
{
    QTemporaryDir dir;
    Spreadsheet sheet;
    // Opening before connecting fails with NotConnected.
    EXPECT_EQ(sheet.openWorkbook(dir.filePath(QStringLiteral("x"))), platform::automation::NotConnected);
    EXPECT_EQ(sheet.connectToNewObject(QStringLiteral("Word.Document")), platform::automation::ClassNotFound);
    // The class name is matched without regard to case; "Word.Document" is refused.
    ASSERT_EQ(sheet.connectToNewObject(QStringLiteral("excel.sheet")), 0);
    EXPECT_EQ(sheet.openWorkbook(dir.filePath(QStringLiteral("missing.xls"))), platform::automation::CannotOpen);
    // The failed open above leaves no workbook, so setCell fails.
    EXPECT_EQ(sheet.setCell(1, 1, QStringLiteral("x")), platform::automation::NoWorkbook);

    // Rows with empty cells, an empty row and a line without its line end survive unchanged.
    const QString file = dir.filePath(QStringLiteral("a.xls"));
    // The rows are "a\tb\t", an empty row, "中\t\td" and "last" without a line end, which gives
    // rowCount 4.
    writeBytes(file, platform::text::toGbk(QStringLiteral("a\tb\t\r\n\r\n中\t\td\r\nlast")));
    ASSERT_EQ(sheet.openWorkbook(file), 0);
    EXPECT_EQ(sheet.rowCount(), 4);
    EXPECT_EQ(sheet.cell(3, 1), QStringLiteral("中"));
    EXPECT_EQ(sheet.cell(3, 3), QStringLiteral("d"));
    // Rows and columns count from 1, and a cell outside the data reads as an empty string.
    EXPECT_EQ(sheet.cell(9, 9), QString());
    ASSERT_EQ(sheet.setCell(1, 2, QStringLiteral("甲\t乙\r\n")), 0);  // a cell cannot split its row
    ASSERT_EQ(sheet.setCell(2, 3, QStringLiteral("c")), 0);           // grows the empty row
    ASSERT_EQ(sheet.saveWorkbook(), 0);
    // The tab and the CR LF inside the written cell each became a space. Row 1 keeps its trailing
    // empty third cell, and saving adds CR LF after "last".
    EXPECT_EQ(readBytes(file), platform::text::toGbk(QStringLiteral("a\t甲 乙  \t\r\n\t\tc\r\n中\t\td\r\nlast\r\n")));

    // Quitting drops the workbook unsaved.
    ASSERT_EQ(sheet.setCell(1, 1, QStringLiteral("changed")), 0);
    sheet.setDisplayAlerts(false);
    EXPECT_EQ(sheet.quit(), 0);
    EXPECT_EQ(sheet.saveWorkbook(), platform::automation::NoWorkbook);
    // The file still starts with "a\t", so "changed" was never written.
    EXPECT_EQ(platform::text::fromGbk(readBytes(file)).left(2), QStringLiteral("a\t"));
    EXPECT_EQ(sheet.disconnect(), 0);
    EXPECT_FALSE(sheet.connected());
}

} // namespace
