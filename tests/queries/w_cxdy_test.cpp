#include "query_test_support.h"

#include "platform/dataview/painter_layout.h"
#include "queries/w_cxdy.h"

using namespace query_testing;

namespace {

class QuerySheetTest : public QueryTest {
public:
    w_cxdy *openSheet()
    {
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

INSTANTIATE_TEST_SUITE_P(Engines, QuerySheetTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
