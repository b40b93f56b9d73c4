#include "query_test_support.h"

#include "platform/dataview/format.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/text/gbk.h"
#include "news/u_ggmanger.h"
#include "queries/w_cxdy.h"
#include "tests/support/drawn_text.h"

#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>

using namespace query_testing;

namespace {

class QuerySheetTest : public QueryTest {
public:
    w_cxdy *openSheet()
    {
        gl_color = 247 + 245 * 256 + 230 * 65536;  // as the frame sets it when it opens
        auto *w = new w_cxdy;
        windows << w;
        w->show();
        settle();
        return w;
    }

    // Six receipts around testDay(): one voided, one without a category (which no pattern, not
    // even 全部, matches).
    void storeFixture()
    {
        exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('002', '收费员甲', null, '否')"));
        struct Receipt {
            const char *xlh;
            const char *ylzl;  // nullptr: no value
            const char *zyks;
            int day;           // relative to testDay()
            const char *lx, *ys, *sfy, *zf;
            double ybje, grje, yjje, bsje;
        };
        const Receipt receipts[] = {
            {"R1", "普通收费", "内科", -1, "门诊", "王建国", "管理员", "否", 10, 20, 5, 0},
            {"R2", "合作医疗", "外科", 0, "住院", "李淑芬", "管理员", "否", 100, 50, 60, 0},
            {"R3", "普通收费", "内科", 0, "急诊", "李淑芬", "收费员甲", "否", 0, 8.5, 0, 2},
            {"R4", "普通收费", "外科", 1, "门诊", "王建国", "管理员", "否", 1, 2, 0, 0},
            {"R5", "普通收费", "内科", 0, "门诊", "王建国", "管理员", "是", 7, 3, 0, 0},
            {"R6", nullptr, "内科", 0, "门诊", "王建国", "管理员", "否", 1000, 0, 0, 0},
        };
        for (const Receipt &r : receipts)
            exec(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, lx, ys, sfy, zf, ybje, grje, yjje, bsje, xm) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {QString::fromUtf8(r.xlh), r.ylzl ? QVariant(QString::fromUtf8(r.ylzl)) : QVariant(QMetaType::fromType<QString>()),
                  QString::fromUtf8(r.zyks), QDateTime(testDay().addDays(r.day), QTime(0, 0)), QString::fromUtf8(r.lx),
                  QString::fromUtf8(r.ys), QString::fromUtf8(r.sfy), QString::fromUtf8(r.zf), r.ybje, r.grje, r.yjje,
                  r.bsje, QStringLiteral("病人")});
    }
};

double summary(const platform::dataview::DataStore &report, const char *object)
{
    const auto &def = report.definition();
    const int i = def.objectIndex(QString::fromLatin1(object));
    if (i < 0)
        return -1;
    return platform::dataview::computedValue(report, def.objects[i], report.rowCount() > 0 ? 1 : 0).toDouble();
}

QString day(int offset) { return testDay().addDays(offset).toString(QStringLiteral("yyyy-MM-dd")); }

// 查询 for the receipts of the days from..to around testDay(): the summary, or with items the
// per-item report with every item ticked.
void runQuery(QueryTest &t, w_cxdy *w, int from, int to, bool items)
{
    t.responder.respond([=](QDialog &d) {
        auto &dialog = static_cast<w_cxtj &>(d);
        dialog.em_1->setText(day(from));
        dialog.em_2->setText(day(to));
        if (items)
            dialog.rb_9->click();
        confirm(dialog);
        return QVariant();
    });
    w->cb_4->click();
    settle();
}

TEST_P(QuerySheetTest, TheSummaryReportCountsAndSumsTheReceiptsTheCriteriaSelect)
{
    storeFixture();
    struct Case {
        const char *name;
        std::function<void(w_cxtj &)> act;
        QStringList serials;  // sorted
        double ybje, grje, total, owed;
    };
    auto range = [](int from, int to) {
        return [from, to](w_cxtj &d) {
            d.em_1->setText(day(from));
            d.em_2->setText(day(to));
        };
    };
    auto wide = [range](std::function<void(w_cxtj &)> more) {
        return [range, more](w_cxtj &d) {
            range(-1, 1)(d);
            more(d);
        };
    };
    const Case cases[] = {
        {"three days, everything", range(-1, 1), {"R1", "R2", "R3", "R4"}, 111, 80.5, 191.5, 23.5},
        {"one day", range(0, 0), {"R2", "R3"}, 100, 58.5, 158.5, 6.5},
        {"the end day is included", range(-1, 0), {"R1", "R2", "R3"}, 110, 78.5, 188.5, 21.5},
        {"the start day is included", range(1, 1), {"R4"}, 1, 2, 3, 2},
        {"voided only", wide([](w_cxtj &d) { d.rb_11->click(); }), {"R5"}, 7, 3, 10, 3},
        {"普通收费", wide([](w_cxtj &d) { d.rb_2->click(); }), {"R1", "R3", "R4"}, 11, 30.5, 41.5, 23.5},
        {"合作医疗", wide([](w_cxtj &d) { d.rb_3->click(); }), {"R2"}, 100, 50, 150, 0},
        {"门诊", wide([](w_cxtj &d) { d.rb_5->click(); }), {"R1", "R4"}, 11, 22, 33, 17},
        {"急诊", wide([](w_cxtj &d) { d.rb_6->click(); }), {"R3"}, 0, 8.5, 8.5, 6.5},
        {"住院", wide([](w_cxtj &d) { d.rb_7->click(); }), {"R2"}, 100, 50, 150, 0},
        {"a doctor", wide([](w_cxtj &d) { choose(d.dw_1, QStringLiteral("ys"), QStringLiteral("李淑芬")); }),
         {"R2", "R3"}, 100, 58.5, 158.5, 6.5},
        {"a department", wide([](w_cxtj &d) { choose(d.dw_2, QStringLiteral("ks"), QStringLiteral("外科")); }),
         {"R2", "R4"}, 101, 52, 153, 2},
        {"a cashier", wide([](w_cxtj &d) { choose(d.dw_3, QStringLiteral("yhmc"), QStringLiteral("收费员甲")); }),
         {"R3"}, 0, 8.5, 8.5, 6.5},
        {"nothing matches", wide([](w_cxtj &d) {
             choose(d.dw_1, QStringLiteral("ys"), QStringLiteral("王建国"));
             d.rb_7->click();
         }), {}, 0, 0, 0, 0},
    };
    w_cxdy *w = openSheet();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto act = c.act;
        responder.respond([act](QDialog &d) {
            act(static_cast<w_cxtj &>(d));
            confirm(static_cast<w_cxtj &>(d));
            return QVariant();
        });
        w->cb_4->click();
        settle();
        const auto &report = w->dw_1->store();
        ASSERT_EQ(w->dw_1->dataObject(), QStringLiteral("d_reportsfsj2"));
        QStringList serials;
        for (long r = 1; r <= report.rowCount(); ++r)
            serials << report.getItemString(r, QStringLiteral("xlh"));
        serials.sort();
        EXPECT_EQ(serials, c.serials);
        EXPECT_EQ(summary(report, "compute_7"), double(c.serials.size()));
        EXPECT_DOUBLE_EQ(summary(report, "compute_3"), c.ybje);
        EXPECT_DOUBLE_EQ(summary(report, "compute_4"), c.grje);
        EXPECT_DOUBLE_EQ(summary(report, "compute_5"), c.total);
        EXPECT_DOUBLE_EQ(summary(report, "compute_6"), c.owed);
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

// A chosen name holding %, _ or the escape character matches only itself: "王%" is not every 王.
TEST_P(QuerySheetTest, ANameThatLooksLikeAPatternSelectsOnlyItsOwnReceipts)
{
    storeFixture();
    exec(QStringLiteral("insert into ys (ys) values ('王%')"));
    exec(QStringLiteral("insert into ys (ys) values ('王!')"));
    exec(QStringLiteral("insert into ks (ks) values ('内_')"));
    exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('003', '收费员_', null, '否')"));
    struct Receipt {
        const char *xlh, *zyks, *ys, *sfy;
    };
    const Receipt receipts[] = {
        {"R7", "内科", "王%", "管理员"},
        {"R8", "内_", "李淑芬", "管理员"},
        {"R9", "外科", "李淑芬", "收费员_"},
        {"R10", "内科", "王!", "管理员"},
    };
    for (const Receipt &r : receipts) {
        exec(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, lx, ys, sfy, zf, ybje, grje, yjje, bsje, xm) "
                            "values (?, '普通收费', ?, ?, '门诊', ?, ?, '否', 1, 1, 0, 0, '病人')"),
             {QString::fromUtf8(r.xlh), QString::fromUtf8(r.zyks), QDateTime(testDay(), QTime(0, 0)),
              QString::fromUtf8(r.ys), QString::fromUtf8(r.sfy)});
        exec(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, '西药费', 2)"), {QString::fromUtf8(r.xlh)});
    }
    exec(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values ('R1', '西药费', 10)"));

    using Act = std::function<void(w_cxtj &)>;
    auto pick = [](platform::dataview::DataView *w_cxtj::*dw, const char *column, const char *name) -> Act {
        return [=](w_cxtj &d) { choose(d.*dw, QString::fromLatin1(column), QString::fromUtf8(name)); };
    };
    struct Case {
        const char *name;
        Act act;
        QStringList serials;  // sorted
    };
    const Case cases[] = {
        {"a doctor named with %", pick(&w_cxtj::dw_1, "ys", "王%"), {"R7"}},
        {"a doctor named with the escape character", pick(&w_cxtj::dw_1, "ys", "王!"), {"R10"}},
        {"a department named with _", pick(&w_cxtj::dw_2, "ks", "内_"), {"R8"}},
        {"a cashier named with _", pick(&w_cxtj::dw_3, "yhmc", "收费员_"), {"R9"}},
        {"a plain name next to them", pick(&w_cxtj::dw_1, "ys", "王建国"), {"R1", "R4"}},
        {"全部", [](w_cxtj &) {}, {"R1", "R10", "R2", "R3", "R4", "R7", "R8", "R9"}},
    };
    w_cxdy *w = openSheet();
    for (const bool perItem : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (perItem ? " (per item)" : " (summary)"));
            const Act act = c.act;
            responder.respond([act, perItem](QDialog &d) {
                auto &dialog = static_cast<w_cxtj &>(d);
                dialog.em_1->setText(day(-1));
                dialog.em_2->setText(day(1));
                if (perItem)
                    dialog.rb_9->click();
                act(dialog);
                confirm(dialog);
                return QVariant();
            });
            w->cb_4->click();
            settle();
            ASSERT_EQ(w->dw_1->dataObject(),
                      perItem ? QStringLiteral("d_retrievesfsjsfxm2") : QStringLiteral("d_reportsfsj2"));
            const auto &report = w->dw_1->store();
            QStringList serials;
            for (long r = 1; r <= report.rowCount(); ++r)
                serials << report.getItemString(r, QStringLiteral("xlh"));
            serials.sort();
            QStringList expected = c.serials;
            // Only receipts with a ticked item are rows of the per-item report.
            if (perItem)
                expected.removeIf([](const QString &x) { return x == QStringLiteral("R4") || x == QStringLiteral("R3") ||
                                                                x == QStringLiteral("R2"); });
            EXPECT_EQ(serials, expected);
        }
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(QuerySheetTest, TheItemReportShowsTheTickedItemsWithRowAndColumnTotals)
{
    storeFixture();
    const std::pair<const char *, std::pair<const char *, double>> lines[] = {
        {"R1", {"西药费", 10}}, {"R1", {"挂号费", 1}}, {"R2", {"西药费", 30}}, {"R2", {"床位费", 20}},
        {"R3", {"挂号费", 1}},  {"R3", {"诊查费", 5.5}}, {"R4", {"床位费", 40}}, {"R5", {"西药费", 99}},
    };
    for (const auto &[xlh, line] : lines)
        exec(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"),
             {QString::fromUtf8(xlh), QString::fromUtf8(line.first), line.second});
    w_cxdy *w = openSheet();
    responder.respond([](QDialog &d) {
        auto &dialog = static_cast<w_cxtj &>(d);
        dialog.em_1->setText(day(-1));
        dialog.em_2->setText(day(1));
        dialog.rb_9->click();
        auto &items = dialog.dw_4->store();
        items.setItem(items.find(QStringLiteral("sfxm2 = '床位费'"), 1, items.rowCount()), QStringLiteral("choose"), 0);
        confirm(dialog);
        return QVariant();
    });
    w->cb_4->click();
    ASSERT_EQ(w->dw_1->dataObject(), QStringLiteral("d_retrievesfsjsfxm2"));
    const auto &report = w->dw_1->store();

    // Item columns by their header (the item's name), between the receipt columns and 小计.
    QMap<QString, QString> columnOf;
    const int first = report.column(QStringLiteral("ys")) + 1;
    const int last = report.column(QStringLiteral("grand_sum_je")) - 1;
    for (int c = first; c <= last; ++c)
        columnOf[report.describe(report.columnName(c) + QStringLiteral("_t.text"))] = report.columnName(c);
    EXPECT_EQ(columnOf.keys(), (QStringList{QStringLiteral("挂号费"), QStringLiteral("西药费"), QStringLiteral("诊查费")}));

    struct Row {
        const char *xlh;
        double xiyao, guahao, zhencha;  // -1: empty cell
        double subtotal;
    };
    // R4 holds only the unticked item and R5 is voided: neither is a row.
    const Row expected[] = {{"R1", 10, 1, -1, 11}, {"R2", 30, -1, -1, 30}, {"R3", -1, 1, 5.5, 6.5}};
    ASSERT_EQ(report.rowCount(), 3);
    auto cell = [&](long row, const QString &item) {
        const QVariant v = report.getItem(row, columnOf.value(item));
        return v.isNull() || !v.isValid() ? -1.0 : v.toDouble();
    };
    for (long r = 1; r <= 3; ++r) {
        const Row &e = expected[r - 1];
        SCOPED_TRACE(e.xlh);
        EXPECT_EQ(report.getItemString(r, QStringLiteral("xlh")), QString::fromUtf8(e.xlh));
        EXPECT_DOUBLE_EQ(cell(r, QStringLiteral("西药费")), e.xiyao);
        EXPECT_DOUBLE_EQ(cell(r, QStringLiteral("挂号费")), e.guahao);
        EXPECT_DOUBLE_EQ(cell(r, QStringLiteral("诊查费")), e.zhencha);
        EXPECT_DOUBLE_EQ(report.getItemNumber(r, QStringLiteral("grand_sum_je")), e.subtotal);
    }
    // Column totals in the summary line: one per item column, and the total of 小计.
    QMap<QString, double> totals;
    const auto &def = report.definition();
    for (const auto &o : def.objects) {
        if (o.kind != QLatin1String("compute") || !o.name.startsWith(QLatin1String("compute_32")))
            continue;
        const double v = platform::dataview::computedValue(report, o, 1).toDouble();
        for (auto it = columnOf.cbegin(); it != columnOf.cend(); ++it)
            if (report.describe(o.name + QStringLiteral(".x")) == report.describe(it.value() + QStringLiteral(".x")))
                totals[it.key()] = v;
    }
    EXPECT_EQ(totals, (QMap<QString, double>{{QStringLiteral("西药费"), 40}, {QStringLiteral("挂号费"), 2},
                                             {QStringLiteral("诊查费"), 5.5}}));
    EXPECT_DOUBLE_EQ(summary(report, "compute_33"), 47.5);
    EXPECT_EQ(storedTicks().value(QStringLiteral("床位费")), QStringLiteral("0"));
    // The crosstab's column headers lie in its second header band: that is the one styled.
    EXPECT_EQ(report.describe(QStringLiteral("DataWindow.Header[2].Height")), QStringLiteral("88"));
    EXPECT_EQ(report.describe(QStringLiteral("DataWindow.Header[2].Color")), QString::number(gl_color));
    EXPECT_EQ(report.describe(QStringLiteral("DataWindow.Header.Height")), QStringLiteral("0"));

    // Back to the summary: its own view, rows and styling replace the crosstab's.
    responder.respond([](QDialog &d) {
        auto &dialog = static_cast<w_cxtj &>(d);
        dialog.em_1->setText(day(-1));
        dialog.em_2->setText(day(1));
        confirm(dialog);
        return QVariant();
    });
    w->cb_4->click();
    ASSERT_EQ(w->dw_1->dataObject(), QStringLiteral("d_reportsfsj2"));
    EXPECT_EQ(w->dw_1->store().rowCount(), 4);
    EXPECT_EQ(w->dw_1->store().column(QStringLiteral("grand_sum_je")), 0);
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("DataWindow.Header.Height")), QStringLiteral("88"));
    EXPECT_EQ(w->dw_1->store().describe(QStringLiteral("DataWindow.Header.Color")), QString::number(gl_color));
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

// The captions the delivered table gives the receipt columns the reports show: those of the
// settings lists, and for the others the receipt form's own labels.
struct ReportCaption {
    const char *column;
    const char *caption;
    bool formLabel;
};
const ReportCaption reportCaptions[] = {
    {"xlh", "业务流水号", true},  {"ylzl", "收费类别", false}, {"shbzh", "社会保障号", true}, {"blh", "病历号", true},
    {"zyks", "科室", true},       {"zyh", "住院号", true},     {"rq", "日期", true},           {"xm", "姓名", true},
    {"xb", "性别", true},         {"lx", "就诊类型", false},   {"zyrq", "住院日期", true},     {"cyrq", "出院日期", true},
    {"ybje", "医保统筹", true},   {"grje", "个人缴费", true},  {"jsfs", "结算方式", false},    {"yjje", "已预收", true},
    {"bsje", "补收", true},       {"sfy", "收费员", true},     {"ys", "医生", false},
    {"shy", "审核员", true},      {"sfdw", "收费单位", true},
};

TEST_P(QuerySheetTest, AReportNewlyShownStartsAtItsFirstColumnAndHeadsItsColumnsInChinese)
{
    storeFixture();
    exec(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values ('R2', '西药费', 30)"));
    w_cxdy *w = openSheet();
    QScrollBar *across = w->dw_1->horizontalScrollBar();
    for (const bool items : {false, true, false}) {
        SCOPED_TRACE(items ? "the item report" : "the summary");
        across->setValue(across->maximum());
        ASSERT_GT(across->value(), 0) << "the report is wider than the sheet";
        runQuery(*this, w, -1, 1, items);
        EXPECT_EQ(across->value(), 0);
        const auto &report = w->dw_1->store();
        int headed = 0;
        for (const ReportCaption &c : reportCaptions) {
            const QString header = report.describe(QString::fromLatin1(c.column) + QStringLiteral("_t.text"));
            if (header == QLatin1String("!"))
                continue;  // the item report does without this column
            ++headed;
            EXPECT_EQ(header, QString::fromUtf8(c.caption)) << c.column;
        }
        EXPECT_EQ(headed, items ? 11 : 21);
    }
}

TEST(ReportCaptions, TheReceiptColumnsAreCaptionedWithTheReceiptFormsOwnLabels)
{
    // The labels of the receipt form without their blanks: "姓    名" reads 姓名.
    platform::dataview::DataStore form(QStringLiteral("d_sfsj"));
    QStringList labels;
    for (const auto &o : form.definition().objects)
        if (o.kind == QLatin1String("text"))
            labels << o.attrs.get(QStringLiteral("text")).remove(QLatin1Char(' '));
    for (const ReportCaption &c : reportCaptions) {
        if (!c.formLabel)
            continue;
        const QString caption = QString::fromUtf8(c.caption);
        EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(), [&](const QString &l) { return l.contains(caption); }))
            << c.column;
    }
}

TEST_P(QuerySheetTest, ACancelledQueryKeepsTheReportAndExportBeforeAnyQueryDoesNothing)
{
    storeFixture();
    w_cxdy *w = openSheet();
    EXPECT_EQ(w->dw_1->dataObject(), QStringLiteral("d_reportbmp"));
    EXPECT_FALSE(w->cb_2->isEnabled());
    w->cb_3->click();
    EXPECT_TRUE(responder.saveRequests().isEmpty());
    EXPECT_TRUE(responder.boxes().isEmpty());

    responder.respond([](QDialog &d) {
        auto &dialog = static_cast<w_cxtj &>(d);
        dialog.em_1->setText(day(-1));
        dialog.em_2->setText(day(1));
        confirm(dialog);
        return QVariant();
    });
    w->cb_4->click();
    ASSERT_EQ(w->dw_1->store().rowCount(), 4);
    responder.respond([](QDialog &d) {
        static_cast<w_cxtj &>(d).cb_2->click();
        return QVariant();
    });
    w->cb_4->click();
    EXPECT_EQ(w->dw_1->dataObject(), QStringLiteral("d_reportsfsj2"));
    EXPECT_EQ(w->dw_1->store().rowCount(), 4);

    // The report still on screen is what 导出 writes: a caption line, then its rows.
    const QString file = printDir.filePath(QStringLiteral("报表.xls"));
    responder.answerSave(file);
    w->cb_3->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.count("\r\n"), 5);
    EXPECT_TRUE(bytes.contains(QByteArray("\r\nR1\t")));
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("已经成功导出数据!"));
}

TEST_P(QuerySheetTest, EscapeAsksBeforeClosingAndNoKeepsTheSheet)
{
    w_cxdy *w = openSheet();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    responder.answer(2);
    QTest::keyClick(w, Qt::Key_Escape);
    settle();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("操作提示"));
    EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("您确定要关闭当前窗口吗？"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->ids_ggdata);
    responder.answer(1);
    w->cb_1->click();
    settle();
    EXPECT_EQ(responder.boxes().size(), 2);
    EXPECT_FALSE(windows.last());
}

// The two advertisement managers live from the sheet's opening to its closing; the list that
// would reach them is empty, so neither pane is handed over.
TEST_P(QuerySheetTest, AdvertisementManagersLiveWithTheSheetAndAnEmptyListReachesNone)
{
    w_cxdy *w = openSheet();
    ASSERT_TRUE(w->iu_setggbottomson);
    ASSERT_TRUE(w->iu_setggrightson);
    w->ue_listgg(QStringLiteral("<root><row><gglx>bottomson</gglx><ggmc>A</ggmc><wz>about:blank</wz>"
                                "<listtime>5</listtime></row></root>"));
    for (const news::u_ggmanger *m : {w->iu_setggbottomson.get(), w->iu_setggrightson.get()}) {
        EXPECT_FALSE(m->rotationTimer().isActive());
        EXPECT_TRUE(m->is_ggtype().isEmpty());
    }
    responder.answer(1);
    w->cb_1->click();
    settle();
    EXPECT_FALSE(windows.last());
}

TEST(QuerySheetLayout, SizesNeverGoBelowZeroAndTheButtonsKeepTheirOrder)
{
    struct Case {
        QSize window;
        int reportWidth, reportHeight, bottomWidth, queryX;
    };
    const Case cases[] = {
        {{4091, 2472}, 3117, 2202, 1419, 1449},  // the design size: the rule as drawn
        {{2672, 1000}, 1698, 730, 0, 30},
        {{2642, 1000}, 1668, 730, 0, 0},
        {{1500, 400}, 526, 130, 0, 0},
        {{974, 270}, 0, 0, 0, 0},
        {{0, 0}, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.width() << "x" << c.window.height());
        const queries::QueryLayout l = queries::layoutQuerySheet(c.window);
        EXPECT_EQ(l.dw_1.width(), c.reportWidth);
        EXPECT_EQ(l.dw_1.height(), c.reportHeight);
        EXPECT_EQ(l.ole_bottomson.width(), c.bottomWidth);
        EXPECT_EQ(l.cb_4.x(), c.queryX);
        EXPECT_GE(l.ole_rightson.height(), 0);
        EXPECT_GE(l.ole_rightson.x(), 0);
        EXPECT_EQ(l.cb_3.x(), l.cb_4.x() + 422);
        EXPECT_EQ(l.cb_2.x(), l.cb_3.x() + 422);
        EXPECT_EQ(l.cb_1.x(), l.cb_2.x() + 422);
        EXPECT_EQ(l.cb_1.y(), l.dw_1.bottom() + 1 + 30);
        EXPECT_EQ(l.ole_bottomson.y(), l.dw_1.y() + l.dw_1.height());
    }
}

// --- the widest values, shown whole ---------------------------------------------------------------

namespace {

using platform::dataview::DataStore;
using platform::dataview::ObjectDef;
using platform::dataview::ObjectKind;
using platform::dataview::BandKind;

// Receipts with the widest values a report meets: serials from a workstation prefix of four
// letters, six-character settlement methods, shares of 999,999.99 and totals of twelve digits.
void storeWidest(QueryTest &t)
{
    struct Receipt {
        const char *xlh, *jsfs, *xm;
        double ybje, grje, yjje, bsje;
    };
    const Receipt receipts[] = {
        {"ABCD26121400001", "医保个人账户", "欧阳明华", 999999.99, 999999.99, 999999.99, 999999.99},
        {"WXYZ26121400002", "银行卡", "司马相如", 4999999999.99, 4444444444.44, 0, 0},
        {"MMMM26121400003", "商业保险直付", "王", 1, 2, 0, 0},
    };
    for (const Receipt &r : receipts)
        t.exec(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, rq, lx, ys, sfy, zf, ybje, grje, yjje, bsje, xm, jsfs, shbzh, blh, zyh, xb) "
                              "values (?, '普通收费', '内科', ?, '门诊', '王建国', '管理员', '否', ?, ?, ?, ?, ?, ?, "
                              "'330106198501234567', 'BL2026121400001', 'ZY2026121401', '男')"),
               {QString::fromUtf8(r.xlh), QDateTime(testDay(), QTime(0, 0)), r.ybje, r.grje, r.yjje, r.bsje,
                QString::fromUtf8(r.xm), QString::fromUtf8(r.jsfs)});
    // Two item columns side by side whose totals pass 1,000,000.00, and one of twelve digits.
    const std::pair<const char *, std::pair<const char *, double>> lines[] = {
        {"ABCD26121400001", {"挂号费", 1000000}}, {"ABCD26121400001", {"西药费", 999999.99}},
        {"WXYZ26121400002", {"挂号费", 0.5}},     {"WXYZ26121400002", {"西药费", 1000000}},
        {"MMMM26121400003", {"诊查费", 4999999999.99}},
    };
    for (const auto &[xlh, line] : lines)
        t.exec(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"),
               {QString::fromUtf8(xlh), QString::fromUtf8(line.first), line.second});
}

// What an object shows for a row, as the painter formats it.
QString shownText(const DataStore &store, const ObjectDef &o, long row)
{
    using namespace platform::dataview;
    switch (o.type()) {
    case ObjectKind::Column: return columnDisplayText(store, o, row);
    case ObjectKind::Compute:
        return formatValue(computedValue(store, o, row), rowProperty(store, o.attrs, QStringLiteral("format"), row).toString());
    default: return rowProperty(store, o.attrs, QStringLiteral("text"), row).toString();
    }
}

// Paints the whole report at a resolution (0: the screen's, 600: a printer's) and checks what was
// drawn: every value and header whole, not narrowed, inside its box, and each value three pixels
// or more clear of the next one on its line (two ran totals together).
void expectEveryValueWhole(const DataStore &report, int dpi)
{
    using namespace platform::dataview;
    SCOPED_TRACE(testing::Message() << report.dataObject().toStdString() << " at " << (dpi ? dpi : 96) << " dpi");
    PaintOptions options;
    options.dpiX = options.dpiY = dpi;
    const ViewGeometry g(report, dpi, dpi);
    testing_support::TextRecorder device(QSize(g.contentWidth() + 10, 1 << 20), dpi ? dpi : 96);
    {
        QPainter p(&device);
        paintView(p, report, options);
    }
    const qreal pixel = (dpi ? dpi : 96) / 96.0;
    const ViewDef &def = report.definition();
    const long summaryRow = std::max(1, report.rowCount());
    // Per line (a row, the summary): the values' drawn extents.
    QMap<long, QList<std::pair<qreal, qreal>>> lines;
    int checked = 0;
    for (long row = 0; row <= report.rowCount(); ++row) {
        for (const ObjectDef &o : def.objects) {
            const bool detail = o.band() == BandKind::Detail;
            if (detail != (row > 0) || !o.attrs.flag(QStringLiteral("visible"), true))
                continue;
            const long at = detail ? row : summaryRow;
            const QString text = shownText(report, o, at);
            if (text.isEmpty())
                continue;
            const QRectF box = objectRect(report, options, o.name, at);
            const testing_support::DrawnText drawn = device.inside(box);
            SCOPED_TRACE(testing::Message() << o.name.toStdString() << (detail ? " row " + std::to_string(row) : std::string()));
            EXPECT_EQ(drawn.text, text);
            EXPECT_GE(drawn.rect.left(), box.left() - 0.5);
            EXPECT_LE(drawn.rect.right(), box.right() + 0.5);
            // Nothing narrowed: the text is as wide as its font draws it.
            const QFont font = objectFont(o.attrs, g, &report, at);
            EXPECT_NEAR(drawn.rect.width(), QFontMetricsF(font).horizontalAdvance(text), 0.5 * pixel);
            if (o.type() != ObjectKind::Text)
                lines[detail ? row : -int(o.band())] << std::pair(drawn.rect.left(), drawn.rect.right());
            ++checked;
        }
    }
    EXPECT_GT(checked, report.rowCount() * 5);
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        auto extents = it.value();
        std::sort(extents.begin(), extents.end());
        for (qsizetype i = 1; i < extents.size(); ++i)
            EXPECT_GE(extents[i].first - extents[i - 1].second, 3 * pixel) << "line " << it.key() << ", value " << i;
    }
}

} // namespace

TEST_P(QuerySheetTest, BothReportsShowTheWidestValuesWholeOnScreenAndInPrint)
{
    storeWidest(*this);
    w_cxdy *w = openSheet();
    for (const bool items : {false, true}) {
        SCOPED_TRACE(items ? "the item report" : "the summary");
        runQuery(*this, w, 0, 0, items);
        const DataStore &report = w->dw_1->store();
        ASSERT_EQ(report.rowCount(), 3);
        for (const int dpi : {0, 600})
            expectEveryValueWhole(report, dpi);
        // The widget scrolls over the widened report, its last column included.
        const QString last = items ? QStringLiteral("grand_sum_je") : QStringLiteral("ys");
        QScrollBar *across = w->dw_1->horizontalScrollBar();
        across->setValue(across->maximum());
        EXPECT_LE(w->dw_1->objectRect(last, 1).right(), w->dw_1->viewport()->width());
        across->setValue(0);
    }
    EXPECT_TRUE(responder.boxes().isEmpty()) << texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(QuerySheetTest, TheExportHeadsEveryColumnWithItsChineseCaption)
{
    storeWidest(*this);
    w_cxdy *w = openSheet();
    QStringList summaryCaptions;
    for (const char *column : {"xlh", "ylzl", "zyks", "zyh", "rq", "xm", "lx", "zyrq", "cyrq", "ybje", "grje", "jsfs", "yjje",
                               "bsje", "sfdw", "shy", "sfy", "ys", "shbzh", "blh", "xb"})
        for (const ReportCaption &c : reportCaptions)
            if (qstrcmp(c.column, column) == 0)
                summaryCaptions << QString::fromUtf8(c.caption);
    ASSERT_EQ(summaryCaptions.size(), 21);
    const QStringList itemCaptions = QStringList{QStringLiteral("业务流水号"), QStringLiteral("收费类别"), QStringLiteral("社会保障号"),
                                                 QStringLiteral("病历号"),     QStringLiteral("科室"),     QStringLiteral("日期"),
                                                 QStringLiteral("姓名"),       QStringLiteral("性别"),     QStringLiteral("就诊类型"),
                                                 QStringLiteral("收费员"),     QStringLiteral("医生"),     QStringLiteral("挂号费"),
                                                 QStringLiteral("西药费"),     QStringLiteral("诊查费"),   QStringLiteral("小计")};
    for (const bool items : {false, true}) {
        SCOPED_TRACE(items ? "the item report" : "the summary");
        runQuery(*this, w, 0, 0, items);
        const QString file = printDir.filePath(items ? QStringLiteral("项目.xls") : QStringLiteral("汇总.xls"));
        responder.answerSave(file);
        w->cb_3->click();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = platform::text::fromGbk(f.readAll()).split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[0].split(QLatin1Char('\t')), items ? itemCaptions : summaryCaptions);
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^ABCD26121400001\t"))).size(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, QuerySheetTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
