/*
 * Supports the proof tests. It builds a scratch database, parses the driver program's
 * blank-separated logs into SaveLog and VoidLog tallies, and checks every stored receipt against
 * its items, the reference tables and those tallies. It also runs many cashier driver processes
 * against one database alongside one void driver. runCashiers starts the processes, waits for them
 * and signals the void driver through a stop file. It then passes each log through readLog into
 * addSaveLog or addVoidLog, and checkStore takes those tallies with a transaction and returns its
 * faults as text lines.
 */
#include "tests/proof/driver/proof_support.h"

#include "core/database_setup.h"
#include "receipts/receipt_amounts.h"
#include "receipts/serial.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <cmath>
#include <map>

namespace proof {

using platform::db::Transaction;
using receipts::Real;

// m_ok becomes true only once the tables and reference rows exist. Any earlier failure returns
// with m_error set, so callers must check ok() before using connectString().
ScratchDatabase::ScratchDatabase(const QString &engine, const QString &pgServer) : m_server(pgServer)
{
    // The SQLite file lives inside the QTemporaryDir, so it goes away with this object and needs
    // no drop.
    if (engine == QLatin1String("sqlite")) {
        m_connect = QStringLiteral("DRIVER=SQLite3;Database=%1;Timeout=10000;JournalMode=WAL")
                        .arg(m_dir.filePath(QStringLiteral("proof.db")));
    } else {
        // The name is "p_" plus the first 16 hex digits of a fresh UUID, so concurrent runs on one
        // server get different databases. It holds only letters, digits and an underscore, which
        // lets it go unquoted into the SQL.
        m_name = QStringLiteral("p_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        auto admin = connectTo(m_server + QStringLiteral(";Database=postgres"), true, &m_error);
        if (!admin)
            return;
        if (admin->execute(QStringLiteral("create database ") + m_name) != 0) {
            m_error = admin->SQLErrText;
            // Clearing the name keeps the destructor from dropping a database this object never
            // created.
            m_name.clear();
            return;
        }
        m_connect = m_server + QStringLiteral(";Database=") + m_name;
    }
    auto tr = connectTo(m_connect, false, &m_error);
    if (!tr)
        return;
    // A nonzero result from createDatabase is a failure, and the connection's error text is kept.
    if (core::createDatabase(*tr, QStringLiteral(QUILLON_SOURCE_DIR "/resources/db"), true) != 0) {
        m_error = tr->SQLErrText;
        return;
    }
    m_ok = true;
}

// Only a PostgreSQL database that was created has a name, so SQLite and failed creations return
// here. Errors are ignored because no error pointer is passed.
ScratchDatabase::~ScratchDatabase()
{
    if (m_name.isEmpty())
        return;
    // The force option makes the server end any session still connected, so a connection left by a
    // killed driver cannot block the drop.
    if (auto admin = connectTo(m_server + QStringLiteral(";Database=postgres"), true, nullptr))
        admin->execute(QStringLiteral("drop database if exists %1 with (force)").arg(m_name));
}

// Returns an empty list when the file cannot be opened. Text after the last '\n' is dropped, so a
// line cut short by a kill never appears.
QList<LogLine> readLog(const QString &path)
{
    QList<LogLine> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray all = f.readAll();
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            break;
        const QString line = QString::fromUtf8(all.mid(start, end - start));
        // Splitting at single blanks keeps empty fields. An empty line becomes a one-element list
        // holding "", so first() in the add functions always has an element.
        out << line.split(QLatin1Char(' '));
        start = end + 1;
    }
    return out;
}

// Can be called once per cashier log to merge them all into one tally, and lines with other words
// are ignored. An "ok" line needs six fields: for "ok S auto 2 3 41.50", S is stored untyped,
// counts once as renumbered because 2 > 1, and records 3 items and a total of 41.50.
void addSaveLog(SaveLog &log, const QList<LogLine> &lines)
{
    for (const LogLine &l : lines) {
        const QString &word = l.first();
        if (word == QLatin1String("ok") && l.size() >= 6) {
            // A serial already stored, from this log or an earlier one, is listed as a duplicate,
            // and the later line replaces the earlier one in stored.
            if (log.stored.contains(l[1]))
                log.duplicates << l[1];
            log.stored.insert(l[1], l);
            if (l[2] != QLatin1String("auto"))
                log.typed.insert(l[1]);
            if (l[3].toInt() > 1)
                ++log.renumbered;
        } else if (word == QLatin1String("start")) {
            ++log.started;
        } else if (word == QLatin1String("refused")) {
            ++log.refusedTyped;
        } else if (word == QLatin1String("shown")) {
            log.shown << l.join(QLatin1Char(' '));
        }
    }
}

// Lines are taken in log order. A "void" line opens its serial and a later "voided" line closes it
// and records its flag, so the last completed void wins and a void with no report stays open.
void addVoidLog(VoidLog &log, const QList<LogLine> &lines)
{
    for (const LogLine &l : lines) {
        const QString &word = l.first();
        if (word == QLatin1String("void") && l.size() >= 4) {
            log.open.insert(l[1]);
        } else if (word == QLatin1String("voided") && l.size() >= 3) {
            log.open.remove(l[1]);
            log.flag.insert(l[1], l[2]);
            ++log.completed;
        } else if (word == QLatin1String("search")) {
            ++log.searches;
        } else if (word == QLatin1String("missed")) {
            log.searchMisses << l.mid(1).join(QLatin1Char(' '));
        } else if (word == QLatin1String("shown")) {
            log.shown << l.join(QLatin1Char(' '));
        }
    }
}

namespace {

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }
// Yields an empty Real both for SQL null and for a value that does not convert to a number.
Real real(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return v.isNull() || !ok ? Real() : Real(d);
}
QString shown(Real r) { return r ? QString::number(*r, 'f', 6) : QStringLiteral("null"); }
// Two empty values count as equal. An empty value never equals a present one, and present values
// match within 1e-6.
bool same(Real a, Real b) { return a.has_value() == b.has_value() && (!a || std::fabs(*a - *b) < 1e-6); }

// Every query is rolled back at once, so reading leaves nothing pending. A failed select just
// gives an empty list, and only tr.SQLErrText tells it apart from an empty table.
QList<QVariantList> rowsOf(Transaction &tr, const QString &sql)
{
    QList<QVariantList> out;
    auto c = tr.select(sql);
    while (c.isValid() && c.next())
        out << c.row().toList();
    tr.rollback();
    return out;
}

// The fee categories in grid column order. An item's column is the index of its category here, and
// an unlisted category yields -1.
const QStringList kCategories{QStringLiteral("医药费"), QStringLiteral("诊查费"), QStringLiteral("治疗费"),
                              QStringLiteral("其他")};

} // namespace

// One line per receipt with its columns joined by '|' and nulls shown as <null>, then one line per
// item. Rows are sorted by serial so two snapshots compare line by line. Item amounts are printed
// with 17 significant digits, so any change to a stored double shows.
QStringList receiptSnapshot(Transaction &tr)
{
    QStringList out;
    const QString columns = QStringLiteral("xlh, ylzl, zyks, zyh, rq, xm, lx, zyrq, cyrq, ybje, grje, jsfs, yjje, bsje, "
                                           "sfdw, shy, sfy, ys, jsgs, shbzh, blh, yylx, xb");
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select %1 from sfsj order by xlh").arg(columns))) {
        QStringList cells;
        for (const QVariant &v : r)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select xlh, sfxm2, je from sjsfxm order by xlh, sfxm2")))
        out << QStringLiteral("item %1|%2|%3").arg(text(r[0]), text(r[1])).arg(r[2].toDouble(), 0, 'g', 17);
    return out;
}

// Loads the reference tables the way the amount computation takes them and groups items by serial.
// Each receipt is then checked on its own and against the logs. After that come orphan items,
// missing and duplicate serials, the unlogged count, and gaps in the day's numbering.
Findings checkStore(Transaction &tr, const SaveLog &saves, const VoidLog &voids, long maxUnlogged)
{
    Findings f;
    auto fault = [&f](const QString &s) {
        // A broken store can fail thousands of receipts alike: the first ones tell the story.
        if (f.faults.size() < 40)
            f.faults << s;
        else if (f.faults.size() == 40)
            f.faults << QStringLiteral("...");
    };

    // The reference rows, as the entry window reads them for its computation.
    QVector<receipts::ChargeItem> charges;
    QHash<QString, int> categoryOf;
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select sfxm2, sfxm, ifzf from sfxm"))) {
        charges.append({text(r[0]), real(r[2])});
        categoryOf.insert(text(r[0]), int(kCategories.indexOf(text(r[1]))));
    }
    QVector<receipts::ItemRatio> itemRatios;
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select ylzl, lx, sfxm2, bxbl from sfxmbxbl")))
        itemRatios.append({text(r[0]), text(r[1]), text(r[2]), real(r[3])});
    QHash<QString, receipts::GeneralRatio> ratios;
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select ylzl, lx, qfx, bxbl, ifxg from bxbl")))
        ratios.insert(text(r[0]) + QLatin1Char('|') + text(r[1]), receipts::GeneralRatio{real(r[2]), real(r[3]), real(r[4])});
    QHash<QString, receipts::Department> departments;
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select ks, iftygs, bt from ks")))
        departments.insert(text(r[0]), receipts::Department{real(r[1]), real(r[2])});

    // An ordered map makes the orphan-item faults come out in serial order.
    std::map<QString, QList<std::pair<QString, double>>> itemsOf;
    for (const QVariantList &r : rowsOf(tr, QStringLiteral("select xlh, sfxm2, je from sjsfxm"))) {
        itemsOf[text(r[0])].append({text(r[1]), r[2].toDouble()});
        ++f.items;
    }

    const QDate day = proofDay();
    const QString prefix = proofPrefix();
    QSet<QString> serials;
    const auto receipts = rowsOf(tr, QStringLiteral("select xlh, ylzl, lx, zyks, zyh, rq, ybje, grje, yjje, zf from sfsj"));
    // An empty receipt table while the logs report saves is reported with the transaction's error
    // text.
    if (receipts.isEmpty() && !saves.stored.isEmpty())
        fault(QStringLiteral("the receipts could not be read: %1").arg(tr.SQLErrText));
    for (const QVariantList &r : receipts) {
        ++f.receipts;
        const QString xlh = text(r[0]);
        serials.insert(xlh);
        const auto items = itemsOf.find(xlh);
        // A receipt without items skips every later check, including the log comparison and the
        // unlogged count.
        if (items == itemsOf.end()) {
            fault(QStringLiteral("receipt %1 has no items").arg(xlh));
            continue;
        }
        if (items->second.size() > 12)
            fault(QStringLiteral("receipt %1 has %2 items").arg(xlh).arg(items->second.size()));
        const QString zf = text(r[9]);
        if (zf != QStringLiteral("是") && zf != QStringLiteral("否"))
            fault(QStringLiteral("receipt %1 has the void flag \"%2\"").arg(xlh, zf));
        const QString lx = text(r[2]);
        // For the inpatient kind, the inpatient number must equal the receipt's own serial.
        if (lx == QStringLiteral("住院") && text(r[4]) != xlh)
            fault(QStringLiteral("inpatient receipt %1 carries the inpatient number %2").arg(xlh, text(r[4])));
        // Each receipt must be dated midnight of proofDay().
        if (r[5].toDateTime() != QDateTime(day, QTime(0, 0)))
            fault(QStringLiteral("receipt %1 is dated %2").arg(xlh, r[5].toString()));

        // The grid as the cashier filled it: each fee category's items in its own column, in
        // name order, so the computation adds them in the order the save did.
        QList<std::pair<QString, double>> byName = items->second;
        std::sort(byName.begin(), byName.end());
        // Twelve cells in rows of four, one column per category: cell = row * 4 + category. For
        // example, the second item of category 2 lands in cell 1 * 4 + 2 = 6. An unknown category,
        // or a fourth item in one category, is reported and left out of the computation.
        QVector<receipts::ItemRow> grid(12);
        int placed[4] = {0, 0, 0, 0};
        for (const auto &[name, je] : byName) {
            const int c = categoryOf.value(name, -1);
            if (c < 0 || placed[c] >= 3) {
                fault(QStringLiteral("receipt %1 holds the item %2 the grid cannot place").arg(xlh, name));
                continue;
            }
            grid[placed[c]++ * 4 + c] = receipts::ItemRow{name, je};
            // The negated test also reports an amount that is NaN.
            if (!(je > 0))
                fault(QStringLiteral("receipt %1 holds %2 at %3").arg(xlh, name).arg(je));
        }
        receipts::AmountInputs in;
        in.ylzl = text(r[1]);
        in.lx = lx;
        in.items = grid;
        in.chargeItems = charges;
        in.itemRatios = itemRatios;
        in.zyks = text(r[3]);
        in.decimals = 2;
        // The ratio is keyed "ylzl|lx", the same key the loop above built. Without a match,
        // in.ratio keeps its default.
        if (const auto ratio = ratios.find(in.ylzl + QLatin1Char('|') + in.lx); ratio != ratios.end())
            in.ratio = *ratio;
        // The department row is used only when namesDepartment accepts the name and the table
        // holds that department.
        if (receipts::namesDepartment(in.zyks))
            if (const auto ks = departments.find(in.zyks); ks != departments.end())
                in.department = *ks;
        const receipts::RoundedAmounts a = receipts::computeReceiptAmounts(in).rounded;
        const Real ybje = real(r[6]), grje = real(r[7]), yjje = real(r[8]);
        // A stored null where the computation gives a value, or the reverse, counts as a mismatch.
        if (!same(ybje, a.ybje) || !same(grje, a.grje) || !same(yjje, a.yjje))
            fault(QStringLiteral("receipt %1 stores ybje %2 grje %3 yjje %4; its items give %5 %6 %7")
                      .arg(xlh, shown(ybje), shown(grje), shown(yjje), shown(a.ybje), shown(a.grje), shown(a.yjje)));

        if (const auto logged = saves.stored.find(xlh); logged != saves.stored.end()) {
            const LogLine &l = *logged;
            // Field 4 of the "ok" line is the item count and field 5 the total. The total compared
            // is ybje + grje with nulls taken as 0, allowed to differ by less than half a cent.
            if (items->second.size() != l[4].toInt())
                fault(QStringLiteral("receipt %1 was stored with %2 items and holds %3").arg(xlh, l[4]).arg(items->second.size()));
            const double total = ybje.value_or(0) + grje.value_or(0);
            if (std::fabs(total - l[5].toDouble()) > 0.004)
                fault(QStringLiteral("receipt %1 was stored with the total %2 and holds %3").arg(xlh, l[5]).arg(total, 0, 'f', 2));
        } else {
            // Stored but named by no log, as happens when a kill falls between the commit and the
            // log line.
            ++f.unlogged;
        }
        // The flag is compared only when the serial's last void completed; while one is open,
        // either flag is accepted.
        if (!voids.open.contains(xlh))
            if (const auto v = voids.flag.find(xlh); v != voids.flag.end() && *v != zf)
                fault(QStringLiteral("receipt %1 was voided to \"%2\" and holds \"%3\"").arg(xlh, *v, zf));
    }
    for (const auto &[xlh, items] : itemsOf)
        if (!serials.contains(xlh))
            fault(QStringLiteral("%1 items belong to no receipt %2").arg(items.size()).arg(xlh));
    // A serial the logs reported stored that the table no longer holds counts as missing.
    for (auto it = saves.stored.begin(); it != saves.stored.end(); ++it)
        if (!serials.contains(it.key())) {
            ++f.missing;
            fault(QStringLiteral("receipt %1 was reported stored and is gone").arg(it.key()));
        }
    for (const QString &twice : saves.duplicates)
        fault(QStringLiteral("two receipts were reported stored under %1").arg(twice));
    if (f.unlogged > maxUnlogged)
        fault(QStringLiteral("%1 receipts are stored that no cashier was told of").arg(f.unlogged));

    // The day's numbering. A program-given serial is the first free number after the count of
    // the day's receipts of the prefix; a serial typed by hand that begins with the prefix is
    // counted without taking a number below that point, so each such receipt may leave one
    // number that is never given. No other gap may appear.
    const QString stem = prefix + day.toString(QStringLiteral("yyMMdd"));
    // highest is the largest number among program-given serials in the logs that begin with the
    // day's stem.
    qint64 highest = 0;
    for (auto it = saves.stored.begin(); it != saves.stored.end(); ++it)
        if (it.value()[2] == QLatin1String("auto") && it.key().startsWith(stem))
            highest = std::max(highest, it.key().mid(stem.size()).toLongLong());
    QSet<qint64> taken;
    for (const QString &xlh : serials) {
        bool numbered = false;
        if (xlh.startsWith(stem)) {
            bool ok = false;
            const qint64 n = xlh.mid(stem.size()).toLongLong(&ok);
            // A serial counts as numbered only when it parses, lies between 1 and highest, and
            // equals serialText's form exactly. A hand-typed variant of the same number is
            // therefore counted as typed, not numbered.
            if (ok && n >= 1 && n <= highest && xlh == receipts::serialText(prefix, day, n)) {
                taken.insert(n);
                numbered = true;
            }
        }
        if (!numbered && xlh.startsWith(prefix))
            ++f.typedCounted;
    }
    // For example, a highest of 10 with 8 distinct numbers taken gives 2 holes, which needs at
    // least 2 typed serials counted for the day.
    f.holes = highest - taken.size();
    if (f.holes > f.typedCounted)
        fault(QStringLiteral("%1 numbers below %2 were never given, more than the %3 typed serials that count for the day")
                  .arg(f.holes)
                  .arg(receipts::serialText(prefix, day, highest))
                  .arg(f.typedCounted));
    return f;
}

// The driver's path is fixed when this file is compiled.
QString driverPath() { return QStringLiteral(QUILLON_PROOF_DRIVER); }

void runCashiers(CashierRun &run)
{
    // A stop file left from an earlier run would make the void driver quit at once.
    const QString stop = run.folder + QStringLiteral("/stop");
    QFile::remove(stop);
    // The child's error output goes to this process's error output. The start wait is 10 seconds.
    auto start = [&](QProcess &p, const QStringList &args) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(driverPath(), args);
        return p.waitForStarted(10000);
    };
    QProcess voider;
    const QString voidLog = run.folder + QStringLiteral("/void.log");
    if (!start(voider, {QStringLiteral("void"), QStringLiteral("--connect"), run.connect, QStringLiteral("--log"), voidLog,
                        QStringLiteral("--search"), QStringLiteral("--stop"), stop, QStringLiteral("--seed"),
                        QStringLiteral("99")}))
        run.failures << QStringLiteral("the void driver did not start");
    // The cashiers begin once the browser is open, so that on a loaded machine its voids and
    // searches still fall among their saves rather than after them.
    bool voiderReady = false;
    // Standard output is read chunk by chunk, each wait up to 60 seconds, until a chunk holds
    // "ready". When the start failed, the wait returns false at once.
    while (!voiderReady && voider.waitForReadyRead(60000))
        voiderReady = voider.readAllStandardOutput().contains("ready");
    if (!voiderReady)
        run.failures << QStringLiteral("the void driver never got ready");
    std::vector<std::unique_ptr<QProcess>> cashiers;
    QStringList logs;
    QElapsedTimer clock;
    clock.start();
    // Every cashier is started even when an earlier one failed. Cashier k gets its own log file
    // and seed k + 1, while the void driver uses seed 99.
    for (int k = 0; k < run.cashiers; ++k) {
        auto p = std::make_unique<QProcess>();
        const QString log = run.folder + QStringLiteral("/cashier-%1.log").arg(k);
        logs << log;
        if (!start(*p, {QStringLiteral("save"), QStringLiteral("--connect"), run.connect, QStringLiteral("--log"), log,
                        QStringLiteral("--count"), QString::number(run.receipts), QStringLiteral("--cashier"),
                        QString::number(k), QStringLiteral("--seed"), QString::number(k + 1),
                        QStringLiteral("--typed-every"), QString::number(run.typedEvery),
                        QStringLiteral("--shared-every"), QString::number(run.sharedEvery)}))
            run.failures << QStringLiteral("cashier %1 did not start").arg(k);
        cashiers.push_back(std::move(p));
    }
    for (std::size_t k = 0; k < cashiers.size(); ++k) {
        QProcess &p = *cashiers[k];
        // The processes are awaited one after another, each for up to 20 minutes from when its own
        // wait begins. One that overruns is killed and reaped.
        if (!p.waitForFinished(20 * 60 * 1000)) {
            run.failures << QStringLiteral("cashier %1 did not finish").arg(k);
            p.kill();
            p.waitForFinished();
        } else if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            run.failures << QStringLiteral("cashier %1 ended with %2").arg(k).arg(p.exitCode());
        }
    }
    // The time covers the cashiers only, and is taken before the void driver is told to stop.
    run.seconds = clock.nsecsElapsed() / 1e9;
    // Creating the stop file tells the void driver to end. The temporary QFile closes it at the
    // end of this statement.
    QFile(stop).open(QIODevice::WriteOnly);
    if (!voider.waitForFinished(60000)) {
        run.failures << QStringLiteral("the void driver did not stop");
        voider.kill();
        voider.waitForFinished();
    } else if (voider.exitStatus() != QProcess::NormalExit || voider.exitCode() != 0) {
        run.failures << QStringLiteral("the void driver ended with %1").arg(voider.exitCode());
    }
    // The logs are read only after every process has ended, so none is still being written.
    for (const QString &log : logs)
        addSaveLog(run.saves, readLog(log));
    addVoidLog(run.voids, readLog(voidLog));
}

} // namespace proof
