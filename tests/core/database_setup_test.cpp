#include "core/database_setup.h"
#include "tests/support/database.h"

#include <QSet>

#include <gtest/gtest.h>

using testing_support::TestDatabase;

namespace {

class DatabaseSetupTest : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        db = std::make_unique<TestDatabase>(GetParam());
        ASSERT_TRUE(db->ok()) << db->error().toStdString();
    }
    QVector<QVector<QVariant>> rows(const QString &sql, const QVariantList &params = {})
    {
        QVector<QVector<QVariant>> out;
        auto c = db->tr().select(sql, params);
        EXPECT_TRUE(c.isValid()) << db->tr().SQLErrText.toStdString();
        while (c.next())
            out << c.row();
        return out;
    }
    std::unique_ptr<TestDatabase> db;
};

TEST_P(DatabaseSetupTest, DeliveredRowsAreThereAndTheFirstUserIsAnAdministratorWithoutPassword)
{
    EXPECT_FALSE(core::databaseExists(db->tr()));
    ASSERT_TRUE(db->createSchema(false)) << db->error().toStdString();
    EXPECT_TRUE(core::databaseExists(db->tr()));

    const auto users = rows(QStringLiteral("select yhid, mm, gly from yh"));
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0][0].toString(), QStringLiteral("999"));
    EXPECT_FALSE(users[0][1].isValid()) << "no password";
    EXPECT_EQ(users[0][2].toString(), QStringLiteral("是"));

    const auto unit = rows(QStringLiteral("select dwmc, xsw, mrlx, iflxh, ifrq from dw"));
    ASSERT_EQ(unit.size(), 1);
    EXPECT_FALSE(unit[0][0].toString().isEmpty());
    EXPECT_GE(unit[0][1].toLongLong(), 0);
    EXPECT_LE(unit[0][1].toLongLong(), 2);

    // Every column of the sixteen list and edit views has its one caption.
    const QStringList names = QStringLiteral(
        "dwmc dz lxdh czdh xylx xsw mrlx iflxh ifrq yhid yhmc mm gly bz ks iftygs bt ys "
        "sfxm2 sfxm mrje ifzf ylzl lx qfx bxbl ifxg jsfs").split(QLatin1Char(' '));
    QSet<QString> captioned;
    for (const auto &r : rows(QStringLiteral("select colid, colnme from colname"))) {
        EXPECT_FALSE(r[1].toString().isEmpty()) << r[0].toString().toStdString();
        captioned.insert(r[0].toString());
    }
    for (const QString &n : names)
        EXPECT_TRUE(captioned.contains(n)) << n.toStdString();
    EXPECT_EQ(rows(QStringLiteral("select count(*) from sfxm"))[0][0].toLongLong(), 0) << "no demo rows";
}

TEST_P(DatabaseSetupTest, DemoRowsCoverWhatANewReceiptNeeds)
{
    ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
    QSet<QString> categories;
    for (const auto &r : rows(QStringLiteral("select distinct sfxm from sfxm")))
        categories.insert(r[0].toString());
    EXPECT_EQ(categories, (QSet<QString>{QStringLiteral("医药费"), QStringLiteral("诊查费"), QStringLiteral("治疗费"), QStringLiteral("其他")}));
    // A general ratio for both medical categories and every visit type.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from bxbl where ylzl in ('普通收费', '合作医疗') and lx in ('门诊', '急诊', '住院')"))[0][0].toLongLong(), 6);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from jsfs where jsfs = ?"), {QStringLiteral("现金")})[0][0].toLongLong(), 1);
    EXPECT_GE(rows(QStringLiteral("select count(*) from jsfs"))[0][0].toLongLong(), 3);
    EXPECT_GT(rows(QStringLiteral("select count(*) from ks"))[0][0].toLongLong(), 0);
    EXPECT_GT(rows(QStringLiteral("select count(*) from ys"))[0][0].toLongLong(), 0);
    EXPECT_GT(rows(QStringLiteral("select count(*) from sfxmbxbl"))[0][0].toLongLong(), 0);
}

TEST_P(DatabaseSetupTest, ViewsJoinItemLinesWithTheirCurrentCategoryAndTheTickedItems)
{
    ASSERT_TRUE(db->createSchema(true)) << db->error().toStdString();
    auto &tr = db->tr();
    ASSERT_EQ(tr.execute(QStringLiteral("insert into sfsj (xlh, ylzl, rq, xm, lx, zf, grje, ybje) values (?, ?, ?, ?, ?, ?, ?, ?)"),
                         {QStringLiteral("MZ13080500007"), QStringLiteral("合作医疗"), QDate(2013, 8, 5), QStringLiteral("张三"),
                          QStringLiteral("门诊"), QStringLiteral("否"), 70.0, 30.0}), 0) << tr.SQLErrText.toStdString();
    for (const auto &[item, amount] : {std::pair{QStringLiteral("西药费"), 60.0}, {QStringLiteral("挂号费"), 1.0}, {QStringLiteral("床位费"), 39.0}})
        ASSERT_EQ(tr.execute(QStringLiteral("insert into sjsfxm (xlh, sfxm2, je) values (?, ?, ?)"), {QStringLiteral("MZ13080500007"), item, amount}), 0);
    ASSERT_EQ(tr.execute(QStringLiteral("update sfxm set choose = 0 where sfxm2 = ?"), {QStringLiteral("挂号费")}), 0);
    // A category changed after the receipt was written shows the new one.
    ASSERT_EQ(tr.execute(QStringLiteral("update sfxm set sfxm = ? where sfxm2 = ?"), {QStringLiteral("治疗费"), QStringLiteral("床位费")}), 0);
    ASSERT_EQ(tr.commit(), 0);

    const auto items = rows(QStringLiteral("select xlh, sfxm, sfxm2, je from sjsfxmb where xlh = ? order by xlh, sfxm, sfxm2"), {QStringLiteral("MZ13080500007")});
    ASSERT_EQ(items.size(), 3);
    QMap<QString, QString> categoryOf;
    for (const auto &r : items)
        categoryOf[r[2].toString()] = r[1].toString();
    EXPECT_EQ(categoryOf.value(QStringLiteral("西药费")), QStringLiteral("医药费"));
    EXPECT_EQ(categoryOf.value(QStringLiteral("床位费")), QStringLiteral("治疗费"));

    const auto chosen = rows(QStringLiteral("select xlh, ylzl, zyks, rq, xm, lx, sfy, ys, zf, shbzh, blh, xb, sfxm2, je "
                                            "from sfsjsfxmchoose where rq >= ? and rq <= ? and zf = ? order by sfxm2"),
                             {QDate(2013, 8, 5), QDate(2013, 8, 5), QStringLiteral("否")});
    ASSERT_EQ(chosen.size(), 2) << "the unticked item is left out";
    double sum = 0;
    for (const auto &r : chosen) {
        EXPECT_EQ(r[4].toString(), QStringLiteral("张三"));
        EXPECT_NE(r[12].toString(), QStringLiteral("挂号费"));
        sum += r[13].toDouble();
    }
    EXPECT_EQ(sum, 99.0);
}

TEST_P(DatabaseSetupTest, AFailedCreationLeavesNoHalfDatabase)
{
    ASSERT_TRUE(db->createSchema(false));
    // A second run fails on the existing tables and must not disturb what is there.
    EXPECT_FALSE(db->createSchema(false));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from yh"))[0][0].toLongLong(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseSetupTest, ::testing::ValuesIn(testing_support::databaseEngines()),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
