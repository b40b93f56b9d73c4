// The proofs are only as good as their checks: each kind of damage a failed save or void could
// leave is put into a store the driver wrote, and the checks must name it.
#include "tests/proof/driver/proof_support.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace proof;

struct Damage {
    const char *name;
    QStringList sql;                                      // %1 the first serial, %2 the last
    std::function<void(SaveLog &, VoidLog &, const QString &first)> logs;
    const char *fault;                                    // parts of the fault text, one of them expected
};

QString serial(int n) { return QStringLiteral("MZ260305%1").arg(n, 5, 10, QLatin1Char('0')); }

TEST(StoreChecks, NameEveryDamageAFailedSaveOrVoidCouldLeave)
{
    const auto none = [](SaveLog &, VoidLog &, const QString &) {};
    const QList<Damage> cases{
        {"a receipt without its items", {QStringLiteral("delete from sjsfxm where xlh = '%1'")}, none, "has no items"},
        {"items without their receipt", {QStringLiteral("delete from sfsj where xlh = '%1'")}, none, "belong to no receipt"},
        {"a receipt reported stored that is gone",
         {QStringLiteral("delete from sjsfxm where xlh = '%1'"), QStringLiteral("delete from sfsj where xlh = '%1'")},
         none, "reported stored and is gone"},
        {"a share that is not its items' share", {QStringLiteral("update sfsj set grje = grje + 0.01 where xlh = '%1'")},
         none, "its items give"},
        {"an item changed after the total", {QStringLiteral("update sjsfxm set je = je + 1 where xlh = '%1'")}, none,
         "its items give"},
        {"a lost item line",
         {QStringLiteral("delete from sjsfxm where xlh = '%1' and sfxm2 = (select min(sfxm2) from sjsfxm where xlh = '%1')")},
         none, "items and holds|has no items"},
        {"a void flag half written", {QStringLiteral("update sfsj set zf = null where xlh = '%1'")}, none, "void flag"},
        {"a void reported done and not stored", {},
         [](SaveLog &, VoidLog &v, const QString &first) { v.flag.insert(first, QStringLiteral("是")); }, "was voided to"},
        {"a receipt no cashier was told of", {},
         [](SaveLog &s, VoidLog &, const QString &first) { s.stored.remove(first); }, "no cashier was told of"},
        {"one serial reported to two receipts", {},
         [](SaveLog &s, VoidLog &, const QString &first) { s.duplicates << first; }, "two receipts"},
        {"a gap in the day's numbers no typed serial explains",
         {QStringLiteral("update sfsj set xlh = '%3' where xlh = '%2'"),
          QStringLiteral("update sjsfxm set xlh = '%3' where xlh = '%2'")},
         [](SaveLog &s, VoidLog &, const QString &) {
             LogLine l = s.stored.take(serial(6));
             l[1] = serial(9);
             s.stored.insert(serial(9), l);
         },
         "were never given"},
    };
    for (const Damage &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDatabase db(QStringLiteral("sqlite"));
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        const QString log = db.folder() + QStringLiteral("/save.log");
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(driverPath(), {QStringLiteral("save"), QStringLiteral("--connect"), db.connectString(), QStringLiteral("--log"),
                               log, QStringLiteral("--count"), QStringLiteral("6")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0);
        SaveLog saves;
        VoidLog voids;
        addSaveLog(saves, readLog(log));
        ASSERT_EQ(saves.stored.size(), 6);
        auto tr = connectTo(db.connectString(), false, nullptr);
        ASSERT_TRUE(tr);
        const Findings intact = checkStore(*tr, saves, voids, 0);
        ASSERT_TRUE(intact.faults.isEmpty()) << intact.faults.join(QLatin1Char('\n')).toStdString();

        for (const QString &sql : c.sql) {
            const QString statement = QString(sql)
                                          .replace(QLatin1String("%1"), serial(1))
                                          .replace(QLatin1String("%2"), serial(6))
                                          .replace(QLatin1String("%3"), serial(9));
            ASSERT_EQ(tr->execute(statement), 0) << tr->SQLErrText.toStdString();
            ASSERT_EQ(tr->commit(), 0);
        }
        c.logs(saves, voids, serial(1));
        const Findings f = checkStore(*tr, saves, voids, 0);
        const QString found = f.faults.join(QLatin1Char('\n'));
        const QStringList expected = QString::fromUtf8(c.fault).split(QLatin1Char('|'));
        EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [&](const QString &e) { return found.contains(e); }))
            << "found: " << found.toStdString();
    }
}

} // namespace
