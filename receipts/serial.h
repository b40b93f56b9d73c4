#pragma once

#include "platform/db/transaction.h"

#include <QDate>
#include <QString>

#include <optional>

// Receipt serial numbers (sfsj.xlh): prefix + date as yymmdd + the day's sequence number.
//
// Nothing reserves a serial: these functions only count and probe sfsj inside the caller's open
// transaction, never commit or roll back, and show no message. A failure is a value: the
// window decides what to tell the cashier ("获取系列号出错！" for a new receipt, silence after a
// date edit).

namespace receipts {

// The key column's limit in GBK bytes.
constexpr int kSerialMaxBytes = 15;

// The outcome of choosing a serial: the serial, or a null serial with the reason.
struct SerialResult {
    QString xlh;       // null when no serial could be chosen
    QString errorText; // the driver's text for a failed statement, else the program's reason

    bool ok() const { return !xlh.isNull(); }
    explicit operator bool() const { return ok(); }
};

// prefix + yymmdd + sequence, the sequence zero-padded to five digits and written in full from
// 100000 on. A null string for an invalid date.
QString serialText(const QString &prefix, const QDate &date, qint64 sequence);

// The date a serial of this prefix carries (the six digits after the prefix, years 2000-2099),
// or nothing when the serial does not have that form (a serial typed by hand, say).
std::optional<QDate> serialDate(const QString &xlh, const QString &prefix);

// The next free serial of `date` for `prefix`: the day's receipts whose serial begins with the
// prefix are counted (voided ones too; an empty prefix counts every receipt of the day), and
// from the number after them the first serial no stored receipt carries is taken. A free
// number below that start is never filled, so a serial once skipped is never given.
//
// A new receipt passes the prefix as_jqqz and today's date from the clock.
SerialResult uf_getxlh(platform::db::Transaction &tr, const QString &prefix, const QDate &date);

// For the save, when another workstation stored the receipt's serial `taken` first: the next
// free serial by the rules of uf_getxlh, for the date `taken` carries (the receipt date `rq`
// when `taken` carries none, as a serial typed by hand may not).
SerialResult serialForRetry(platform::db::Transaction &tr, const QString &prefix, const QString &taken,
                            const QDate &rq);

// The serial after the receipt date was changed to `rq`: as uf_getxlh, but the start counts
// every receipt of that day whatever its serial, so with two prefixes in one database the
// numbering of a prefix jumps. A receipt date without a value gives no serial (the event then
// carries the empty date into the serial itself).
SerialResult serialAfterDateChange(platform::db::Transaction &tr, const QString &prefix, const QDate &rq);

// The serial of `d_date` without any prefix, counting every receipt of the day.
SerialResult uf_getxlhday(platform::db::Transaction &tr, const QDate &d_date);

// Why a serial typed by hand is refused: the message for the cashier, and whether it is a stop
// (the check itself could not run).
struct TypedSerialRefusal {
    QString text;
    bool stop = false;
};

// The checks of a serial typed by hand, taken trimmed: not blank, no control character, no more
// GBK bytes than the column holds, and no stored receipt carries it. None when it may be used.
std::optional<TypedSerialRefusal> checkTypedSerial(platform::db::Transaction &tr, const QString &typed);

} // namespace receipts
