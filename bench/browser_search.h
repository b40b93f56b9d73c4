#pragma once

// The search of the receipt browser as the user waits for it, shared by the SQLite and the
// PostgreSQL benchmarks: from the dialog's criteria handed to the open browser until the receipt
// found is shown.
//   <prefix>search_seconds         the worse of the two medians below (goal: at most 0.3 s at a
//                                  million receipts), with its run's _min and _max
//   <prefix>search_serial_seconds  the serial of the list's last receipt, which no other holds
//   <prefix>search_date_seconds    the date of the list's last receipt
//   <prefix>search_count_seconds   the count of the stored receipts that tells whether the list
//                                  lacks any (median): a search makes it where the server does
//                                  not announce what is stored (SQLite), and after a lost link
//   <prefix>search_after_save_seconds  when `storeOne` is given: a receipt of the list's last day
//                                  stored by another workstation just before, as the receipt
//                                  window stores one (announced where the server announces),
//                                  searched by its serial (median; the list catches up with it)
// Nothing is stored between the searches; before each, the first receipt is shown, so that the
// one found is drawn anew.

#include "bench/bench_support.h"
#include "receipt_admin/receipt_find.h"
#include "receipt_admin/w_sjgl.h"
#include "receipts/receipt_save.h"
#include "utility/globals.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// storeOne(serial, day) stores a receipt through another connection; false when it failed.
inline bool searchFigures(w_sjgl &w, const std::string &prefix,
                          const std::function<bool(const QString &, const QDate &)> &storeOne = {}, int runs = 7)
{
    auto &list = w.dw_8->store();
    const long last = list.rowCount();
    if (last < 2)
        return false;
    const QString serial = list.getItemString(last, QStringLiteral("xlh"));
    const QDate day = list.getItemDate(last, QStringLiteral("rq"));
    // The day's first receipt is the one a search by date lands on.
    const QString firstOfDay = list.getItemString(receipt_admin::firstOfDay(list, day), QStringLiteral("xlh"));
    struct Kind {
        const char *name;
        receipt_admin::st_cxtj criteria;
        QString expected;
        std::vector<double> seconds;
    };
    Kind kinds[] = {{"serial", {QDate(1900, 1, 1), serial}, serial, {}}, {"date", {day, QString()}, firstOfDay, {}}};
    for (int run = 0; run < runs; ++run) {
        for (Kind &k : kinds) {
            w.clickFirst();
            QElapsedTimer t;
            t.start();
            w.search(k.criteria);
            k.seconds.push_back(t.nsecsElapsed() / 1e9);
            if (w.shownSerial() != k.expected || list.rowCount() != last) {
                std::fprintf(stderr, "the search by %s shows '%s', not '%s'\n", k.name, qPrintable(w.shownSerial()),
                             qPrintable(k.expected));
                return false;
            }
        }
    }
    const Kind *worse = nullptr;
    double worst = -1;
    for (Kind &k : kinds) {
        std::sort(k.seconds.begin(), k.seconds.end());
        const double median = k.seconds[k.seconds.size() / 2];
        figure((prefix + "search_" + k.name + "_seconds").c_str(), median);
        if (median > worst) {
            worst = median;
            worse = &k;
        }
    }
    // What the list's check costs of that: the database's count of the stored receipts.
    std::vector<double> counted;
    for (int run = 0; run < runs; ++run) {
        QVariantList n;
        QElapsedTimer t;
        t.start();
        if (list.transaction()->selectInto(QStringLiteral("select count(*) from sfsj"), {}, n) != 0)
            return false;
        counted.push_back(t.nsecsElapsed() / 1e9);
    }
    std::sort(counted.begin(), counted.end());
    figure((prefix + "search_count_seconds").c_str(), counted[counted.size() / 2]);
    figure((prefix + "search_seconds").c_str(), worst);
    figure((prefix + "search_seconds_min").c_str(), worse->seconds.front());
    figure((prefix + "search_seconds_max").c_str(), worse->seconds.back());
    if (!storeOne)
        return true;
    std::vector<double> afterSave;
    for (int run = 0; run < runs; ++run) {
        const QString saved = QStringLiteral("ZZ%1").arg(last + run);
        if (!storeOne(saved, day))
            return false;
        w.clickFirst();
        QElapsedTimer t;
        t.start();
        w.search({QDate(1900, 1, 1), saved});
        afterSave.push_back(t.nsecsElapsed() / 1e9);
        if (w.shownSerial() != saved || list.rowCount() != last + run + 1) {
            std::fprintf(stderr, "after a save the search shows '%s' of %d receipts\n", qPrintable(w.shownSerial()),
                         list.rowCount());
            return false;
        }
    }
    std::sort(afterSave.begin(), afterSave.end());
    figure((prefix + "search_after_save_seconds").c_str(), afterSave[afterSave.size() / 2]);
    return true;
}

// The figures in a browser opened afresh on sqlca's database, the receipts stored meanwhile going
// through a connection of their own.
inline bool searchInNewBrowser(const std::string &prefix)
{
    platform::db::Transaction other;
    other.DBParm = sqlca.DBParm;
    if (other.connect() != 0) {
        std::fprintf(stderr, "second connection: %s\n", qPrintable(other.SQLErrText));
        return false;
    }
    auto w = std::make_unique<w_sjgl>();
    w->show();
    for (int i = 0; i < 3 && w->shownSerial().isEmpty(); ++i)
        QCoreApplication::processEvents();
    QVariantList stored;
    const bool done = searchFigures(*w, prefix, [&](const QString &xlh, const QDate &day) {
        stored << xlh;
        if (other.execute(QStringLiteral("insert into sfsj (xlh, rq, zf, xm) values (?, ?, '否', '他人')"),
                          {xlh, QDateTime(day, QTime(0, 0))}) != 0)
            return false;
        receipts::announceStoredReceipt(other, xlh, day);
        return other.commit() == 0;
    });
    // The benchmarks after this one count on the receipts they made.
    for (const QVariant &xlh : stored)
        other.execute(QStringLiteral("delete from sfsj where xlh = ?"), {xlh});
    if (other.commit() != 0) {
        std::fprintf(stderr, "the receipts stored for the search stay: %s\n", qPrintable(other.SQLErrText));
        return false;
    }
    return done;
}

} // namespace bench
