// The program's view definitions (resources/views) against a real database: every file loads and
// retrieves, and the receipt, lookup, list, report and advertisement views give what their
// windows read from them.
#include "platform/dataview/expression.h"
#include "platform/dataview/store.h"
#include "platform/ui/scripted_responder.h"
#include "tests/support/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <memory>

using namespace platform::dataview;
using testing_support::TestDatabase;

namespace {

const QString viewsDir = QStringLiteral(QUILLON_SOURCE_DIR "/resources/views");

// Lists the base names of the *.view files, sorted by name. completeBaseName keeps everything
// before the last dot, so "d_sfsj.view" gives "d_sfsj". A missing folder gives an empty list,
// which the first test catches by requiring two known names.
QStringList viewNames()
{
    QStringList names;
    for (const QFileInfo &f : QDir(viewsDir).entryInfoList({QStringLiteral("*.view")}, QDir::Files, QDir::Name))
        names << f.completeBaseName();
    return names;
}

// The expression part of a per-row property ("default<TAB>expression"), or the text itself.
QString expressionOf(const QString &property)
{
    // section with only a start index returns field 1 through the end, so later tabs stay inside
    // the expression. For example, "1\tx > 0" gives "x > 0"; text without a tab comes back whole.
    return property.contains(QLatin1Char('\t')) ? property.section(QLatin1Char('\t'), 1) : property;
}

// Reads column from rows 1 through rowCount into a set, so comparisons ignore row order and
// duplicates. A store with no rows gives an empty set.
QSet<QString> columnValues(const DataStore &s, const QString &column)
{
    QSet<QString> values;
    for (long r = 1; r <= s.rowCount(); ++r)
        values << s.getItemString(r, column);
    return values;
}

// One stored receipt: the header row and its items.
struct Receipt {
    // The key of both tables. insertReceipt also derives xm and shbzh from its last characters.
    QString xlh;
    // A null QString here is written as SQL NULL through orNull in insertReceipt. An empty but
    // non-null string is stored as text.
    QString ylzl, lx, ys, zyks, sfy, zf;
    QDate rq;
    double ybje, grje, yjje, bsje;
    QList<std::pair<QString, double>> items;
};

// Each test runs once per engine name given by INSTANTIATE_TEST_SUITE_P, each time against a
// database that SetUp builds fresh.
class ViewsTest : public ::testing::TestWithParam<QString> {
protected:
    // A fatal assertion here makes gtest skip the test body. The lookup and drop-down tests read
    // reference rows that no test inserts, so those rows have to exist once this setup finishes.
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
        ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
    }

    // ASSERT_* cannot be used in a function that returns a value, so a failed setDataObject is
    // only recorded and the store is still returned. Every store shares the fixture's transaction,
    // so rows one store writes are visible to another before commit.
    std::unique_ptr<DataStore> store(const QString &view)
    {
        auto s = std::make_unique<DataStore>();
        EXPECT_EQ(s->setDataObject(view), 1) << view.toStdString() << ": " << s->lastError().toStdString();
        s->setTransaction(&db->tr());
        // The handler captures this, so it records into the fixture's dbErrors. Each store is a
        // local in a test body and never outlives the fixture. Tests check dbErrors is empty to
        // catch SQL failures that the returned counts might hide.
        s->dbErrorHandler = [this](const DbError &e) {
            dbErrors << e.text + QStringLiteral(" [") + e.sql + QLatin1Char(']');
            return 1;
        };
        return s;
    }

    // Writes one sfsj row and its sjsfxm rows without committing. xm is "病人" plus the serial's
    // last character, and shbzh is "330100" plus its last four. So MZ24031000001 gives 病人1 and
    // 3301000001, the values the receipt-form test reads back. A fatal assertion here only leaves
    // this helper; the caller goes on.
    void insertReceipt(const Receipt &r)
    {
        auto &tr = db->tr();
        const QVariant none;
        // Maps a null string to an invalid QVariant so that the column receives NULL. QString("")
        // is not null and stays as text.
        auto orNull = [](const QString &v) { return v.isNull() ? QVariant() : QVariant(v); };
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sfsj (xlh, ylzl, zyks, zyh, rq, xm, lx, ybje, grje, jsfs, yjje, bsje,"
                                            " sfdw, shy, sfy, ys, zf, shbzh, blh, yylx, xb)"
                                            " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {r.xlh, orNull(r.ylzl), orNull(r.zyks), none, r.rq, QStringLiteral("病人") + r.xlh.right(1),
                              orNull(r.lx), r.ybje, r.grje, QStringLiteral("现金"), r.yjje, r.bsje,
                              QStringLiteral("青石镇中心卫生院"), QStringLiteral("系统管理员"), orNull(r.sfy), orNull(r.ys),
                              orNull(r.zf), QStringLiteral("330100") + r.xlh.right(4), QString(), QStringLiteral("乡镇卫生院"),
                              QStringLiteral("男")}),
                  0)
            << tr.SQLErrText.toStdString();
        // Item rows are keyed by serial and item name. The item-view test relies on both key
        // columns to tell apart the same item on two receipts.
        for (const auto &[item, je] : r.items)
            ASSERT_EQ(tr.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {r.xlh, item, je}), 0)
                << tr.SQLErrText.toStdString();
    }

    // Receipts of three days: two valid ones, a voided one and one without a doctor.
    void insertReportReceipts()
    {
        const QString west = QStringLiteral("西药费"), reg = QStringLiteral("挂号费"), bed = QStringLiteral("床位费"),
                      material = QStringLiteral("材料费");
        // Fields follow Receipt's member order: serial, ylzl, lx, ys, zyks, sfy, zf, date, then
        // ybje, grje, yjje, bsje and the items. Item totals are 11.5, 43.5, 30 and 1.0. Only the
        // third has zf 是. The fourth has a null ys and, as the report tests show, never matches a
        // "%%" pattern.
        const Receipt receipts[] = {
            {QStringLiteral("MZ24031000001"), QStringLiteral("合作医疗"), QStringLiteral("门诊"), QStringLiteral("王建国"),
             QStringLiteral("内科"), QStringLiteral("张收费"), QStringLiteral("否"), QDate(2024, 3, 10), 30, 70, 50, 0,
             {{west, 10.5}, {reg, 1.0}}},
            {QStringLiteral("MZ24031100001"), QStringLiteral("普通收费"), QStringLiteral("住院"), QStringLiteral("李淑芬"),
             QStringLiteral("妇产科"), QStringLiteral("张收费"), QStringLiteral("否"), QDate(2024, 3, 11), 0, 200, 250, 0,
             {{west, 0.5}, {bed, 40.0}, {material, 3.0}}},
            {QStringLiteral("MZ24031200001"), QStringLiteral("合作医疗"), QStringLiteral("门诊"), QStringLiteral("王建国"),
             QStringLiteral("内科"), QStringLiteral("张收费"), QStringLiteral("是"), QDate(2024, 3, 12), 10, 20, 20, 0,
             {{west, 30.0}}},
            {QStringLiteral("MZ24031100002"), QStringLiteral("普通收费"), QStringLiteral("门诊"), QString(),
             QStringLiteral("外科"), QStringLiteral("张收费"), QStringLiteral("否"), QDate(2024, 3, 11), 0, 5, 5, 0,
             {{reg, 1.0}}},
        };
        // Each receipt goes in through the same helper, so every one also gets the fixed columns
        // such as shy and yylx.
        for (const Receipt &r : receipts)
            insertReceipt(r);
        // The material item is not ticked for the per-item report.
        ASSERT_EQ(db->tr().execute(QStringLiteral("update sfxm set choose = 0 where sfxm2 = ?"), {material}), 0);
        // Committing here keeps the receipts in place even if a later step in a test rolls the
        // transaction back.
        ASSERT_EQ(db->tr().commit(), 0);
    }

    // Created anew in every SetUp and released with the fixture, together with every store bound
    // to its transaction.
    std::unique_ptr<TestDatabase> db;
    // Filled by the handler set in store(), one line of error text and SQL per failure. The first
    // test clears it after each view so one view's failure is not blamed on the next.
    QStringList dbErrors;
    // The first test expects its boxes() to be empty after every view has been loaded, retrieved
    // and bound.
    platform::ui::ScriptedResponder responder;
};

// ---------------------------------------------------------------------------------------------
// Every file

TEST_P(ViewsTest, EveryViewLoadsBindsItsExpressionsAndRetrieves)
{
    // Sorted names make a failure report the same view order on every run.
    const QStringList names = viewNames();
    // Requiring two known views tells a wrong or missing folder apart from a folder that simply
    // has no views.
    ASSERT_TRUE(names.contains(QStringLiteral("d_sfsj")) && names.contains(QStringLiteral("d_retrievesfsjsfxm2")))
        << "the views folder was not found: " << viewsDir.toStdString();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/views/") + name + QStringLiteral(".view")))
            << "the program has the view compiled in";
        // An ASSERT failure anywhere in this loop ends the whole test, so the views after the
        // failing one go unchecked in that run.
        auto s = store(name);
        ASSERT_TRUE(s->hasDefinition());
        EXPECT_EQ(s->dataObject(), name);
        const ViewDef &def = s->definition();

        // The column lines follow the select's column list, name by name.
        const QString select = def.select();
        // A view with an empty select skips both the column check and the retrieval below.
        if (!select.isEmpty()) {
            // The lazy group stops at the first "from" with whitespace on both sides, capturing
            // the column list. Being static, the pattern is compiled once across all views and
            // engines.
            static const QRegularExpression list(QStringLiteral("^\\s*select\\s+(.*?)\\s+from\\s"),
                                                 QRegularExpression::CaseInsensitiveOption);
            const auto m = list.match(select);
            ASSERT_TRUE(m.hasMatch()) << select.toStdString();
            QStringList selected;
            // An expression selected under a name ("'*********' as mm") counts by that name.
            for (const QString &c : m.captured(1).split(QLatin1Char(',')))
                selected << c.trimmed().toLower().section(QStringLiteral(" as "), -1).trimmed();
            QStringList declared;
            for (const ColumnDef &c : def.columns)
                declared << c.attrs.get(QStringLiteral("dbname"), c.name).section(QLatin1Char('.'), -1);
            EXPECT_EQ(declared, selected);
        }

        // Drop-down columns name a view that has the shown and the stored column.
        for (const ColumnDef &c : def.columns) {
            // Only drop-down columns are checked. Every other edit style is skipped.
            if (c.attrs.get(QStringLiteral("edit.style")) != QLatin1String("dddw"))
                continue;
            // child gives the store behind the drop-down. column returns 0 for a name it lacks, so
            // both the display and the data column must be present in that view.
            DataStore *child = s->child(c.name);
            ASSERT_NE(child, nullptr) << c.name.toStdString() << ": " << s->lastError().toStdString();
            EXPECT_GT(child->column(c.attrs.get(QStringLiteral("dddw.displaycolumn"))), 0) << c.name.toStdString();
            EXPECT_GT(child->column(c.attrs.get(QStringLiteral("dddw.datacolumn"))), 0) << c.name.toStdString();
        }

        // Arguments of their declared types: any text, and a wide date range.
        QVariantList args;
        // A date argument gets 2000-01-01 only when it is the first argument; every later date
        // gets 2099-12-31. Every other type gets "%". The report views, whose first two arguments
        // are dates, therefore span the whole range.
        for (const ArgumentDef &a : def.arguments) {
            if (a.type == QLatin1String("date"))
                args << (args.isEmpty() ? QVariant(QDate(2000, 1, 1)) : QVariant(QDate(2099, 12, 31)));
            else
                args << QStringLiteral("%");
        }
        if (!select.isEmpty()) {
            // retrieve gives the row count, and a negative value counts as failure. Zero rows
            // passes, since the database holds only the schema's rows here.
            EXPECT_GE(s->retrieve(args), 0) << s->lastError().toStdString();
            EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
            dbErrors.clear();
        }

        // Computed fields and per-row properties name only what the view has (for the crosstab:
        // the view as built by the retrieval).
        for (const ObjectDef &o : s->definition().objects) {
            // An attribute is treated as an expression when it is a compute object's expression or
            // when its value carries the "default<TAB>expression" form.
            for (auto it = o.attrs.all().cbegin(); it != o.attrs.all().cend(); ++it) {
                const bool isExpression = (o.kind == QLatin1String("compute") && it.key() == QLatin1String("expression"))
                                          || it.value().contains(QLatin1Char('\t'));
                if (!isExpression)
                    continue;
                QString why;
                // Parsing checks the syntax alone. bind then checks every name against this
                // store's columns, with the reason left in why.
                const Expression e = Expression::parse(expressionOf(it.value()), &why);
                EXPECT_TRUE(e.isValid() && e.bind(*s, &why))
                    << o.name.toStdString() << "." << it.key().toStdString() << ": " << why.toStdString();
            }
        }
    }
    // Checked once after every view, so a box raised by any of them fails the test.
    EXPECT_TRUE(responder.boxes().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The receipt form

TEST_P(ViewsTest, ReceiptFormReadsAStoredReceiptInItsColumnOrder)
{
    // The committed receipts are needed because the form retrieves by serial from sfsj.
    insertReportReceipts();
    auto s = store(QStringLiteral("d_sfsj"));
    // 24 columns; the fixed positions of xlh, zf and xb are part of what the windows read.
    ASSERT_EQ(s->columnTotal(), 24);
    EXPECT_EQ(s->columnName(1), QStringLiteral("xlh"));
    EXPECT_EQ(s->columnName(20), QStringLiteral("zf"));
    EXPECT_EQ(s->columnName(24), QStringLiteral("xb"));

    ASSERT_EQ(s->retrieve({QStringLiteral("MZ24031000001")}), 1) << s->lastError().toStdString();
    EXPECT_EQ(s->getItemString(1, QStringLiteral("xlh")), QStringLiteral("MZ24031000001"));
    EXPECT_EQ(s->getItemString(1, QStringLiteral("ylzl")), QStringLiteral("合作医疗"));
    EXPECT_EQ(s->getItemString(1, QStringLiteral("zyks")), QStringLiteral("内科"));
    // Derived by insertReceipt from the serial's last character, 1.
    EXPECT_EQ(s->getItemString(1, QStringLiteral("xm")), QStringLiteral("病人1"));
    EXPECT_EQ(s->getItemDate(1, QStringLiteral("rq")), QDate(2024, 3, 10));
    EXPECT_EQ(s->getItemNumber(1, QStringLiteral("grje")), 70.0);
    EXPECT_EQ(s->getItemString(1, QStringLiteral("shy")), QStringLiteral("系统管理员"));
    EXPECT_EQ(s->getItemString(1, QStringLiteral("zf")), QStringLiteral("否"));
    EXPECT_EQ(s->getItemString(1, QStringLiteral("shbzh")), QStringLiteral("3301000001"));
    EXPECT_EQ(s->getItemString(1, QStringLiteral("yylx")), QStringLiteral("乡镇卫生院"));
    // zyh was inserted as NULL and jsgs was not inserted, so both read back as invalid values.
    EXPECT_FALSE(s->getItem(1, QStringLiteral("zyh")).isValid());
    EXPECT_FALSE(s->getItem(1, QStringLiteral("jsgs")).isValid());
    // The entry window asks with an empty serial for no row.
    EXPECT_EQ(s->retrieve({QString()}), 0);
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(ViewsTest, ReceiptFormNewRowStartsWithItsInitialValuesAndSavesEveryColumn)
{
    // The store is not retrieved first; insertRow(0) yields row 1 in an empty store.
    auto s = store(QStringLiteral("d_sfsj"));
    ASSERT_EQ(s->insertRow(0), 1);
    struct Initial { const char *column; QVariant value; };
    // Columns with an initial value must show it. zyks and ys start as a single space, not empty.
    const Initial initials[] = {
        {"zyks", QStringLiteral(" ")}, {"ys", QStringLiteral(" ")}, {"yjje", 0.0}, {"bsje", 0.0},
        {"ybje", 0.0}, {"grje", 0.0}, {"zf", QStringLiteral("否")}, {"xb", QStringLiteral("男")},
        {"xlh", QVariant()}, {"lx", QVariant()}, {"rq", QVariant()}, {"jsgs", QVariant()},
    };
    for (const Initial &i : initials) {
        const QVariant v = s->getItem(1, QString::fromLatin1(i.column));
        if (i.value.isValid())
            EXPECT_EQ(v.toString(), i.value.toString()) << i.column;
        else
            EXPECT_FALSE(v.isValid() && !v.isNull()) << i.column;
    }

    // A full receipt written through the form lands in every column of sfsj.
    const QVariantList values{
        QStringLiteral("MZ24031500001"), QStringLiteral("合作医疗"), QStringLiteral("妇产科"), QStringLiteral("ZY001"),
        QDate(2024, 3, 15), QStringLiteral("欧阳娜娜"), QStringLiteral("住院"), QDate(2024, 3, 1), QDate(2024, 3, 14),
        123.45, 876.55, QStringLiteral("银行卡"), 900.0, 0.0, QStringLiteral("青石镇中心卫生院"), QStringLiteral("系统管理员"),
        QStringLiteral("收费员甲"), QStringLiteral("李淑芬"), QStringLiteral("A1"), QStringLiteral("否"),
        QStringLiteral("330100199001011234"), QStringLiteral("BL-0001"), QStringLiteral("乡镇卫生院"), QStringLiteral("女")};
    // Values are in column order and are set by index c + 1, because the store's column numbers
    // start at 1.
    ASSERT_EQ(values.size(), 24);
    for (int c = 0; c < values.size(); ++c)
        ASSERT_EQ(s->setItem(1, c + 1, values[c]), 1) << s->columnName(c + 1).toStdString();
    // The tests take 1 from update as success. dbErrors is added to the message because a SQL
    // failure surfaces there.
    ASSERT_EQ(s->update(), 1) << s->lastError().toStdString() << dbErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(db->tr().commit(), 0);

    // A second store reads the row back, so the check goes through the database rather than the
    // first store's buffer.
    auto again = store(QStringLiteral("d_sfsj"));
    ASSERT_EQ(again->retrieve({QStringLiteral("MZ24031500001")}), 1);
    for (int c = 0; c < values.size(); ++c) {
        const QVariant v = again->getItem(1, c + 1);
        // Dates are compared through getItemDate, doubles with a tolerance, and everything else as
        // text.
        if (values[c].typeId() == QMetaType::QDate)
            EXPECT_EQ(again->getItemDate(1, again->columnName(c + 1)), values[c].toDate()) << c + 1;
        else if (values[c].typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(v.toDouble(), values[c].toDouble()) << c + 1;
        else
            EXPECT_EQ(v.toString(), values[c].toString()) << c + 1;
    }
}

TEST_P(ViewsTest, ReceiptFormComputesRefundArrearsAndTotal)
{
    auto s = store(QStringLiteral("d_sfsj"));
    ASSERT_EQ(s->insertRow(0), 1);
    // The three computed fields are read from the view definition and evaluated directly on row 1.
    // That is the row insertRow(0) just created, so no retrieval is needed.
    const QString refund = s->describe(QStringLiteral("compute_1.expression"));
    const QString arrears = s->describe(QStringLiteral("compute_2.expression"));
    const QString total = s->describe(QStringLiteral("compute_3.expression"));
    struct Case { double yjje, bsje, grje, ybje; double refund, arrears, total; };
    // Every case fits refund = max(0, yjje + bsje - grje), arrears = max(0, grje - yjje - bsje)
    // and total = grje + ybje. For the first row, 100 + 0 - 80 = 20 refund, no arrears, and 80 +
    // 20 = 100 total. The last row checks large amounts within 1e-6.
    const Case cases[] = {
        {100, 0, 80, 20, 20, 0, 100},          // paid more in advance than the patient's share
        {50, 10, 80, 0, 0, 20, 80},            // short: arrears
        {60, 20, 80, 5, 0, 0, 85},             // exactly covered: neither
        {0, 0, 0, 0, 0, 0, 0},                 // a fresh receipt
        {0, 30, 10, 0, 20, 0, 10},             // the supplement alone covers it
        {999999.99, 0, 1000, 123456.78, 998999.99, 0, 124456.78},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.yjje << " + " << c.bsje << " against " << c.grje);
        // All four columns are set again in each case, so no value carries over from the previous
        // one.
        ASSERT_EQ(s->setItem(1, QStringLiteral("yjje"), c.yjje), 1);
        ASSERT_EQ(s->setItem(1, QStringLiteral("bsje"), c.bsje), 1);
        ASSERT_EQ(s->setItem(1, QStringLiteral("grje"), c.grje), 1);
        ASSERT_EQ(s->setItem(1, QStringLiteral("ybje"), c.ybje), 1);
        EXPECT_NEAR(s->evaluate(refund, 1).toDouble(), c.refund, 1e-6);
        EXPECT_NEAR(s->evaluate(arrears, 1).toDouble(), c.arrears, 1e-6);
        EXPECT_NEAR(s->evaluate(total, 1).toDouble(), c.total, 1e-6);
    }
}

TEST_P(ViewsTest, ReceiptFormShowsTheCategoryPictureAndTheVoidStamp)
{
    auto s = store(QStringLiteral("d_sfsj"));
    ASSERT_EQ(s->insertRow(0), 1);
    // The visible attributes have the "default<TAB>expression" form, so expressionOf strips the
    // default before evaluation.
    const QString plain = expressionOf(s->describe(QStringLiteral("p_1.visible")));
    const QString coop = expressionOf(s->describe(QStringLiteral("p_2.visible")));
    const QString stamp = expressionOf(s->describe(QStringLiteral("p_4.visible")));
    auto shown = [&](const QString &e) { return s->evaluate(e, 1).toBool(); };
    struct Case { QVariant ylzl, zf; bool p1, p2, p4; };
    // An empty string and a null value both hide all three pictures, like any ylzl that is neither
    // of the two categories.
    const Case cases[] = {
        {QStringLiteral("普通收费"), QStringLiteral("否"), true, false, false},
        {QStringLiteral("合作医疗"), QStringLiteral("否"), false, true, false},
        {QStringLiteral("合作医疗"), QStringLiteral("是"), false, true, true},
        {QString(""), QString(""), false, false, false},
        {QVariant(), QVariant(), false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ylzl.toString().toStdString() + "/" + c.zf.toString().toStdString());
        ASSERT_EQ(s->setItem(1, QStringLiteral("ylzl"), c.ylzl), 1);
        ASSERT_EQ(s->setItem(1, QStringLiteral("zf"), c.zf), 1);
        EXPECT_EQ(shown(plain), c.p1);
        EXPECT_EQ(shown(coop), c.p2);
        EXPECT_EQ(shown(stamp), c.p4);
    }
    // p_3's visibility is a constant, not an expression.
    EXPECT_EQ(s->describe(QStringLiteral("p_3.visible")), QStringLiteral("1"));
}

// ---------------------------------------------------------------------------------------------
// Item rows, lookups and drop-down lists

TEST_P(ViewsTest, ItemRowsAreSavedAndReadBackThroughTheItemViews)
{
    const QString xlh = QStringLiteral("MZ24031500001");
    auto rows = store(QStringLiteral("d_listsfsjxm"));
    // A serial with no stored items retrieves 0 rows, so the inserts below start from an empty
    // store.
    ASSERT_EQ(rows->retrieve({xlh}), 0);
    const std::pair<const char *, double> items[] = {{"西药费", 12.5}, {"诊查费", 5.0}, {"床位费", 40.0}};
    for (const auto &[item, je] : items) {
        const long r = rows->insertRow(0);
        ASSERT_GT(r, 0);
        ASSERT_EQ(rows->setItem(r, 1, xlh), 1);
        ASSERT_EQ(rows->setItem(r, 2, QString::fromUtf8(item)), 1);
        ASSERT_EQ(rows->setItem(r, 3, je), 1);
    }
    ASSERT_EQ(rows->update(), 1) << rows->lastError().toStdString() << dbErrors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(db->tr().commit(), 0);

    // Both item views read the same three rows: 12.5 + 5 + 40 = 57.5.
    for (const char *view : {"d_listsfsjxm", "d_retrievesfsjsfxm"}) {
        SCOPED_TRACE(view);
        auto s = store(QString::fromLatin1(view));
        ASSERT_EQ(s->retrieve({xlh}), 3);
        EXPECT_EQ(s->columnName(1), QStringLiteral("xlh"));
        EXPECT_EQ(s->columnName(2), QStringLiteral("sfxm2"));
        EXPECT_EQ(s->columnName(3), QStringLiteral("je"));
        EXPECT_EQ(columnValues(*s, QStringLiteral("sfxm2")),
                  (QSet<QString>{QStringLiteral("西药费"), QStringLiteral("诊查费"), QStringLiteral("床位费")}));
        double sum = 0;
        for (long r = 1; r <= s->rowCount(); ++r)
            sum += s->getItemNumber(r, QStringLiteral("je"));
        EXPECT_DOUBLE_EQ(sum, 57.5);
        EXPECT_EQ(s->retrieve({QString()}), 0);
    }

    // A change through either view reaches only its own receipt's item: both key columns count.
    const QString other = QStringLiteral("MZ24031500002"), west = QStringLiteral("西药费");
    // The same item name under another serial. An update keyed on sfxm2 alone would also overwrite
    // this 7.0.
    ASSERT_EQ(db->tr().execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {other, west, 7.0}), 0);
    ASSERT_EQ(db->tr().commit(), 0);
    // The amount goes up by one per view, so the second view must write 21 and cannot pass on the
    // first view's stored 20.
    double amount = 20;
    for (const char *view : {"d_listsfsjxm", "d_retrievesfsjsfxm"}) {
        SCOPED_TRACE(view);
        auto s = store(QString::fromLatin1(view));
        ASSERT_EQ(s->retrieve({xlh}), 3);
        // find evaluates the expression over rows 1 to rowCount and returns the first match's row
        // number. A value of 0 or less means no match.
        const long row = s->find(QStringLiteral("sfxm2 = '西药费'"), 1, s->rowCount());
        ASSERT_GT(row, 0);
        ASSERT_EQ(s->setItem(row, QStringLiteral("je"), amount), 1);
        ASSERT_EQ(s->update(), 1) << s->lastError().toStdString() << dbErrors.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(db->tr().commit(), 0);
        QVariantList got;
        // selectInto fills got with the selected row's values. got.value(0) gives 0.0 when nothing
        // is found, which fails the equality.
        ASSERT_EQ(db->tr().selectInto(QStringLiteral("select je from sjsfxm where xlh = ? and sfxm2 = ?"), {xlh, west}, got), 0);
        EXPECT_DOUBLE_EQ(got.value(0).toDouble(), amount);
        ASSERT_EQ(db->tr().selectInto(QStringLiteral("select je from sjsfxm where xlh = ? and sfxm2 = ?"), {other, west}, got), 0);
        EXPECT_DOUBLE_EQ(got.value(0).toDouble(), 7.0);
        db->tr().rollback();
        amount += 1;
    }
    // The four copies of the grid's slots show the item, the amount and the serial.
    auto grid = store(QStringLiteral("d_retrievesfsjsfxm"));
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(grid->describe(QStringLiteral("sfxm2_%1.column").arg(n)), QStringLiteral("sfxm2"));
        EXPECT_EQ(grid->describe(QStringLiteral("je_%1.column").arg(n)), QStringLiteral("je"));
        EXPECT_EQ(grid->describe(QStringLiteral("xlh_%1.column").arg(n)), QStringLiteral("xlh"));
        EXPECT_EQ(grid->describe(QStringLiteral("xlh_%1.visible").arg(n)), QStringLiteral("0"));
    }
}

TEST_P(ViewsTest, LookupsFindTheReferenceRows)
{
    auto ks = store(QStringLiteral("d_retrieveks"));
    // The departments come from the schema's reference rows. 妇产科 has iftygs 1, bt 50 and a note.
    ASSERT_EQ(ks->retrieve({QStringLiteral("妇产科")}), 1);
    EXPECT_EQ(ks->getItemNumber(1, QStringLiteral("iftygs")), 1.0);
    EXPECT_EQ(ks->getItemNumber(1, QStringLiteral("bt")), 50.0);
    EXPECT_EQ(ks->getItemString(1, QStringLiteral("bz")), QStringLiteral("住院分娩补贴"));
    EXPECT_EQ(ks->retrieve({QStringLiteral("中医科")}), 1);
    EXPECT_EQ(ks->getItemNumber(1, QStringLiteral("iftygs")), 0.0);
    // "%" matches nothing, so the argument is compared exactly rather than as a pattern.
    EXPECT_EQ(ks->retrieve({QStringLiteral("%")}), 0) << "an exact match, not a pattern";

    auto bxbl = store(QStringLiteral("d_retrievebxbl"));
    // rows is the expected count. qfx, ratio and ifxg are checked only when a row is found.
    struct Case { const char *ylzl, *lx; long rows; double qfx, ratio; long long ifxg; };
    // Swapping the two arguments finds nothing, so the view depends on their order. An empty lx
    // finds nothing either.
    const Case cases[] = {
        {"合作医疗", "住院", 1, 200, 0.6, 1},
        {"合作医疗", "门诊", 1, 0, 0.3, 0},
        {"普通收费", "急诊", 1, 0, 0, 0},
        {"住院", "合作医疗", 0, 0, 0, 0},  // the arguments in their order
        {"合作医疗", "", 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ylzl) + "/" + c.lx);
        ASSERT_EQ(bxbl->retrieve({QString::fromUtf8(c.ylzl), QString::fromUtf8(c.lx)}), c.rows);
        if (c.rows == 0)
            continue;
        EXPECT_NEAR(bxbl->getItemNumber(1, QStringLiteral("qfx")), c.qfx, 1e-6);
        EXPECT_NEAR(bxbl->getItemNumber(1, QStringLiteral("bxbl")), c.ratio, 1e-6);
        const QVariant ifxg = bxbl->getItem(1, QStringLiteral("ifxg"));
        // ifxg must come back as a 64-bit integer on every engine, not as a double or text.
        EXPECT_EQ(ifxg.typeId(), QMetaType::LongLong);
        EXPECT_EQ(ifxg.toLongLong(), c.ifxg);
    }
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
}

TEST_P(ViewsTest, DropDownListsHoldTheirTables)
{
    struct Case { const char *view; QVariantList args; const char *column; QStringList values; };
    const Case cases[] = {
        {"d_choosesfxm", {QStringLiteral("医药费")}, "sfxm2", {QStringLiteral("西药费"), QStringLiteral("中成药费"), QStringLiteral("中草药费")}},
        {"d_choosesfxm", {QStringLiteral("其他")}, "sfxm2", {QStringLiteral("床位费"), QStringLiteral("护理费"), QStringLiteral("材料费")}},
        {"d_choosesfxm", {QStringLiteral("%")}, "sfxm2", {}},
        {"d_choosejsfs", {}, "jsfs", {QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("医保卡")}},
        {"d_chooseks", {}, "ks", {QStringLiteral("内科"), QStringLiteral("外科"), QStringLiteral("儿科"), QStringLiteral("妇产科"), QStringLiteral("中医科")}},
        {"d_chooseys", {}, "ys", {QStringLiteral("王建国"), QStringLiteral("李淑芬"), QStringLiteral("陈志强"), QStringLiteral("赵丽华")}},
        {"d_chooseyh", {}, "yhmc", {QStringLiteral("管理员")}},
        {"d_chooseyylx", {}, "xylx", {QStringLiteral("乡镇卫生院")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        auto s = store(QString::fromLatin1(c.view));
        ASSERT_EQ(s->retrieve(c.args), c.values.size());
        EXPECT_EQ(columnValues(*s, QString::fromLatin1(c.column)), QSet<QString>(c.values.begin(), c.values.end()));
    }
    // The form's drop-down columns reach them.
    auto form = store(QStringLiteral("d_sfsj"));
    // The form's zyks drop-down retrieves the same five departments as d_chooseks, through its own
    // child store.
    DataStore *ks = form->child(QStringLiteral("zyks"));
    ASSERT_NE(ks, nullptr);
    EXPECT_EQ(ks->retrieve(), 5);
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();
}

// ---------------------------------------------------------------------------------------------
// Print form

TEST_P(ViewsTest, PrintFormReadsTheReceiptAndPlacesItsMarks)
{
    insertReportReceipts();
    // Read after the receipts are committed, by serial, like the form.
    auto s = store(QStringLiteral("d_printsjmk"));
    EXPECT_EQ(s->columnTotal(), 23);
    // column returns 0 for a name the view does not have.
    EXPECT_EQ(s->column(QStringLiteral("zf")), 0) << "the void flag is not printed";
    ASSERT_EQ(s->retrieve({QStringLiteral("MZ24031100001")}), 1);
    EXPECT_EQ(s->getItemString(1, QStringLiteral("lx")), QStringLiteral("住院"));
    EXPECT_EQ(s->getItemNumber(1, QStringLiteral("grje")), 200.0);

    // reset drops the retrieved row, so insertRow(0) then gives row 1 with the form's initial
    // values.
    s->reset();
    ASSERT_EQ(s->insertRow(0), 1);
    EXPECT_EQ(s->getItemString(1, QStringLiteral("xb")), QStringLiteral("男"));
    EXPECT_FALSE(s->getItem(1, QStringLiteral("ylzl")).isValid());
    // Both marks are x-position expressions stored behind a default. They are evaluated on the
    // fresh row.
    const QString visitMark = expressionOf(s->describe(QStringLiteral("t_1.x")));
    const QString sexMark = expressionOf(s->describe(QStringLiteral("t_4.x")));
    EXPECT_EQ(s->evaluate(sexMark, 1).toInt(), 227) << "a fresh row has 男";
    struct Case { QVariant value; int x; };
    // Any lx other than the three listed, including empty and null, gives 0.
    const Case visits[] = {{QStringLiteral("门诊"), 952}, {QStringLiteral("急诊"), 1161}, {QStringLiteral("住院"), 1381},
                           {QStringLiteral("出诊"), 0}, {QString(""), 0}, {QVariant(), 0}};
    for (const Case &c : visits) {
        ASSERT_EQ(s->setItem(1, QStringLiteral("lx"), c.value), 1);
        EXPECT_EQ(s->evaluate(visitMark, 1).toInt(), c.x) << c.value.toString().toStdString();
    }
    // A null xb gives the same position as 女, so only 男 selects 227.
    const Case sexes[] = {{QStringLiteral("男"), 227}, {QStringLiteral("女"), 387}, {QVariant(), 387}};
    for (const Case &c : sexes) {
        ASSERT_EQ(s->setItem(1, QStringLiteral("xb"), c.value), 1);
        EXPECT_EQ(s->evaluate(sexMark, 1).toInt(), c.x) << c.value.toString().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

TEST_P(ViewsTest, ReceiptSummarySelectsByDaysAndCriteria)
{
    insertReportReceipts();
    auto s = store(QStringLiteral("d_reportsfsj2"));
    // "%%" is passed for every criterion that should match anything.
    const QString all = QStringLiteral("%%");
    struct Case {
        const char *what;
        QDate from, to;
        QString ylzl, lx, ys, ks, sfy, zf;
        QStringList serials;
    };
    const QDate d10(2024, 3, 10), d11(2024, 3, 11), d12(2024, 3, 12);
    const QString r1 = QStringLiteral("MZ24031000001"), r2 = QStringLiteral("MZ24031100001"), r3 = QStringLiteral("MZ24031200001");
    const QString no = QStringLiteral("否"), yes = QStringLiteral("是");
    // The receipt with a null ys never appears, not even in "two days, all": its ys is NULL, and a
    // SQL pattern match on NULL is never true. The arguments are given in order: from, to, ylzl,
    // lx, ys, ks, sfy, zf.
    const Case cases[] = {
        {"two days, all", d10, d11, all, all, all, all, all, no, {r1, r2}},
        {"the end day is included", d10, d10, all, all, all, all, all, no, {r1}},
        {"one day", d11, d11, all, all, all, all, all, no, {r2}},
        {"a day without receipts", QDate(2024, 3, 9), QDate(2024, 3, 9), all, all, all, all, all, no, {}},
        {"the day after is not", QDate(2024, 3, 1), d11, all, all, all, all, all, no, {r1, r2}},
        {"voided only", QDate(2024, 3, 1), QDate(2024, 3, 31), all, all, all, all, all, yes, {r3}},
        {"category", d10, d12, QStringLiteral("合作医疗"), all, all, all, all, no, {r1}},
        {"visit type", d10, d12, all, QStringLiteral("住院"), all, all, all, no, {r2}},
        {"doctor pattern", d10, d12, all, all, QStringLiteral("王%"), all, all, no, {r1}},
        {"department", d10, d12, all, all, all, QStringLiteral("妇产科"), all, no, {r2}},
        {"cashier", d10, d12, all, all, all, all, QStringLiteral("李收费"), no, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The argument order matters; the view reads each position as a different criterion.
        const long n = s->retrieve({c.from, c.to, c.ylzl, c.lx, c.ys, c.ks, c.sfy, c.zf});
        ASSERT_EQ(n, c.serials.size()) << s->lastError().toStdString();
        EXPECT_EQ(columnValues(*s, QStringLiteral("xlh")), QSet<QString>(c.serials.begin(), c.serials.end()));
    }
    EXPECT_TRUE(dbErrors.isEmpty()) << dbErrors.join(QLatin1Char('\n')).toStdString();

    // Row and summary computations over r1 (30 + 70, 20 short) and r2 (0 + 200, overpaid).
    ASSERT_EQ(s->retrieve({d10, d11, all, all, all, all, all, no}), 2);
    auto value = [&](const char *object, long row) {
        return s->evaluate(s->describe(QString::fromLatin1(object) + QStringLiteral(".expression")), row).toDouble();
    };
    // Row order is not checked, so the row holding r1 is found first and r2 takes the other of the
    // two rows.
    const long row1 = s->getItemString(1, QStringLiteral("xlh")) == r1 ? 1 : 2, row2 = 3 - row1;
    // The row values fit compute_1 = ybje + grje and compute_2 = max(0, grje - yjje - bsje). For
    // r1 that is 30 + 70 = 100 and 70 - 50 - 0 = 20; r2 would give 200 - 250, which is held at 0.
    EXPECT_DOUBLE_EQ(value("compute_1", row1), 100.0);
    EXPECT_DOUBLE_EQ(value("compute_2", row1), 20.0);
    EXPECT_DOUBLE_EQ(value("compute_1", row2), 200.0);
    EXPECT_DOUBLE_EQ(value("compute_2", row2), 0.0) << "no negative arrears";
    // The summaries fit a row count of 2 and sums over both rows: ybje 30 + 0, grje 70 + 200, yjje
    // 50 + 250, and arrears 20 + 0.
    EXPECT_DOUBLE_EQ(value("compute_7", 1), 2.0);
    EXPECT_DOUBLE_EQ(value("compute_3", 1), 30.0);
    EXPECT_DOUBLE_EQ(value("compute_4", 1), 270.0);
    EXPECT_DOUBLE_EQ(value("compute_5", 1), 300.0);
    EXPECT_DOUBLE_EQ(value("compute_6", 1), 20.0);
    EXPECT_EQ(s->describe(QStringLiteral("t_1.text")), QStringLiteral("合计"));
    EXPECT_EQ(s->describe(QStringLiteral("t_2.text")), QStringLiteral("欠款"));
    EXPECT_EQ(s->describe(QStringLiteral("shbzh_t.text")), QStringLiteral("Shbzh"));

    // A range with no receipts gives 0 rows, not an error.
    EXPECT_EQ(s->retrieve({QDate(2030, 1, 1), QDate(2030, 1, 2), all, all, all, all, all, no}), 0);
}

TEST_P(ViewsTest, ItemCrosstabHasOneColumnPerItemAndRowTotals)
{
    insertReportReceipts();
    auto s = store(QStringLiteral("d_retrievesfsjsfxm2"));
    const QString all = QStringLiteral("%%");
    // Two rows: the voided receipt and the one with a null ys are left out, as in the summary
    // report.
    ASSERT_EQ(s->retrieve({QDate(2024, 3, 1), QDate(2024, 3, 31), all, all, all, all, all, QStringLiteral("否")}), 2)
        << s->lastError().toStdString() << dbErrors.join(QLatin1Char('\n')).toStdString();

    // The row columns in the crosstab's order, the three ticked items present, then 小计.
    QStringList names;
    for (int c = 1; c <= s->columnTotal(); ++c)
        names << s->columnName(c);
    // The eleven row columns come first, then one je column per ticked item that occurs, then the
    // total. With three such items, that gives je, je_1 and je_2.
    EXPECT_EQ(names, (QStringList{QStringLiteral("xlh"), QStringLiteral("ylzl"), QStringLiteral("shbzh"), QStringLiteral("blh"),
                                  QStringLiteral("zyks"), QStringLiteral("rq"), QStringLiteral("xm"), QStringLiteral("xb"),
                                  QStringLiteral("lx"), QStringLiteral("sfy"), QStringLiteral("ys"), QStringLiteral("je"),
                                  QStringLiteral("je_1"), QStringLiteral("je_2"), QStringLiteral("grand_sum_je")}));
    QSet<QString> headers;
    // Which item each je column holds is not fixed, so the headers are compared as a set and cells
    // are found by header.
    for (const QString &n : {QStringLiteral("je"), QStringLiteral("je_1"), QStringLiteral("je_2")})
        headers << s->describe(n + QStringLiteral("_t.text"));
    EXPECT_EQ(headers, (QSet<QString>{QStringLiteral("西药费"), QStringLiteral("挂号费"), QStringLiteral("床位费")}));
    // The expected x positions are written as a base plus one step for je_1 and plus three steps
    // for the total.
    EXPECT_EQ(s->describe(QStringLiteral("je_1.x")), QString::number(5527 + 329));
    EXPECT_EQ(s->describe(QStringLiteral("grand_sum_je.x")), QString::number(5527 + 3 * 329));
    EXPECT_EQ(s->describe(QStringLiteral("grand_sum_je_t.text")), QStringLiteral("小计"));

    auto cell = [&](long row, const QString &item) -> QVariant {
        for (const QString &n : {QStringLiteral("je"), QStringLiteral("je_1"), QStringLiteral("je_2")})
            if (s->describe(n + QStringLiteral("_t.text")) == item)
                return s->getItem(row, n);
        // A string is returned for a header that is not found. That value is valid, so the isValid
        // check below fails when the column is missing, not only when the cell is empty.
        return QStringLiteral("no column");
    };
    ASSERT_EQ(s->getItemString(1, QStringLiteral("xlh")), QStringLiteral("MZ24031000001"));
    EXPECT_EQ(s->getItemString(1, QStringLiteral("zyks")), QStringLiteral("内科"));
    EXPECT_EQ(s->getItemDate(1, QStringLiteral("rq")), QDate(2024, 3, 10));
    EXPECT_DOUBLE_EQ(cell(1, QStringLiteral("西药费")).toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(cell(1, QStringLiteral("挂号费")).toDouble(), 1.0);
    // r1 has no 床位费 item, so its cell in that column is empty rather than 0.
    EXPECT_FALSE(cell(1, QStringLiteral("床位费")).isValid());
    EXPECT_DOUBLE_EQ(s->getItemNumber(1, QStringLiteral("grand_sum_je")), 11.5);
    // Row 2 holds 0.5 + 40; the unticked 3.0 item is not counted.
    EXPECT_DOUBLE_EQ(s->getItemNumber(2, QStringLiteral("grand_sum_je")), 40.5) << "the unticked item is left out";
    // compute_33 fits the sum of the row totals, 11.5 + 40.5 = 52. The three per-column totals
    // must add up to the same figure.
    EXPECT_DOUBLE_EQ(s->evaluate(s->describe(QStringLiteral("compute_33.expression")), 1).toDouble(), 52.0);
    double columnTotals = 0;
    for (const QString &n : {QStringLiteral("compute_32"), QStringLiteral("compute_32_1"), QStringLiteral("compute_32_2")})
        columnTotals += s->evaluate(s->describe(n + QStringLiteral(".expression")), 1).toDouble();
    EXPECT_DOUBLE_EQ(columnTotals, 52.0);

    // Voided receipts only; then none at all: no item columns.
    ASSERT_EQ(s->retrieve({QDate(2024, 3, 1), QDate(2024, 3, 31), all, all, all, all, all, QStringLiteral("是")}), 1);
    // Only the voided receipt matches, with its single 30.0 item.
    EXPECT_EQ(s->getItemNumber(1, QStringLiteral("grand_sum_je")), 30.0);
    ASSERT_EQ(s->retrieve({QDate(2024, 3, 13), QDate(2024, 3, 31), all, all, all, all, all, QStringLiteral("否")}), 0);
    // With no rows, only the eleven row columns and the single je column remain; there are no
    // je_1, je_2 or total columns.
    EXPECT_EQ(s->columnTotal(), 12);
}

// ---------------------------------------------------------------------------------------------
// Advertisement list

TEST_P(ViewsTest, AdvertisementListImportsItsXmlForm)
{
    auto s = store(QStringLiteral("d_ggdata"));
    // The XML says gb2312 but is passed as a QString. The &amp; in the second address must come
    // back as a plain &, and the empty listtime must come back as no value.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\"?>\n"
        "<untitled>\n"
        " <untitled_row __pbband=\"detail\"><gglx>bottomson</gglx><ggmc>春季义诊</ggmc>"
        "<wz>http://example.org/a.html</wz><listtime>30</listtime></untitled_row>\n"
        " <untitled_row __pbband=\"detail\"><gglx>rightson</gglx><ggmc>健康讲座</ggmc>"
        "<wz>http://example.org/b.html?x=1&amp;y=2</wz><listtime>15</listtime></untitled_row>\n"
        " <untitled_row __pbband=\"detail\"><gglx>bottomson</gglx><ggmc>疫苗接种</ggmc>"
        "<wz>http://example.org/c.html</wz><listtime></listtime></untitled_row>\n"
        "</untitled>");
    // importXml returns the number of rows read, one per untitled_row element.
    ASSERT_EQ(s->importXml(xml), 3) << s->lastError().toStdString();
    QStringList names;
    for (int c = 1; c <= s->columnTotal(); ++c)
        names << s->columnName(c);
    EXPECT_EQ(names, (QStringList{QStringLiteral("gglx"), QStringLiteral("ggmc"), QStringLiteral("wz"), QStringLiteral("listtime")}));
    EXPECT_EQ(s->getItemString(2, QStringLiteral("ggmc")), QStringLiteral("健康讲座"));
    EXPECT_EQ(s->getItemString(2, QStringLiteral("wz")), QStringLiteral("http://example.org/b.html?x=1&y=2"));
    // listtime is read as an integer, so the text "30" becomes the number 30.
    EXPECT_EQ(s->getItem(1, QStringLiteral("listtime")).toLongLong(), 30);
    EXPECT_FALSE(s->getItem(3, QStringLiteral("listtime")).isValid());

    // The manager keeps the entries of its pane and finds the one shown last by name.
    ASSERT_EQ(s->setFilter(QStringLiteral("gglx=\"bottomson\"")), 1);
    ASSERT_EQ(s->filter(), 1);
    ASSERT_EQ(s->rowCount(), 2);
    // The third imported row is row 2 once the filter has left out the rightson row.
    EXPECT_EQ(s->find(QStringLiteral("ggmc=\"疫苗接种\""), 1, s->rowCount()), 2);
}

// The name generator uses the engine name as the test-name suffix, so each engine name must be a
// valid gtest name.
INSTANTIATE_TEST_SUITE_P(Engines, ViewsTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
