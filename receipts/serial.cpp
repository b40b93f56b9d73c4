#include "receipts/serial.h"

#include "platform/db/like.h"
#include "platform/text/gbk.h"

#include <QVariantList>

namespace receipts {

using platform::db::Transaction;

namespace {

// The prefix as a LIKE pattern that matches it literally, followed by the any-text wildcard.
QString beginsWithPattern(const QString &prefix) { return platform::db::likeLiteral(prefix) + QLatin1Char('%'); }

// One count(*) statement; false with the driver's text when it fails.
bool count(Transaction &tr, const QString &sql, const QVariantList &params, qint64 *n, QString *error)
{
    QVariantList row;
    if (tr.selectInto(sql, params, row) != 0 || row.isEmpty()) {
        // A count always gives one row: anything else is the database failing.
        *error = tr.SQLErrText.isEmpty() ? QStringLiteral("统计收据数量没有得到结果。") : tr.SQLErrText;
        return false;
    }
    bool ok = false;
    *n = row.first().toLongLong(&ok);
    if (!ok) {
        *error = QStringLiteral("统计的收据数量不是数字：%1").arg(row.first().toString());
        return false;
    }
    return true;
}

// From the sequence after `counted` up to the first serial that no stored receipt carries.
SerialResult probeFrom(Transaction &tr, const QString &prefix, const QDate &date, qint64 counted)
{
    SerialResult result;
    const QString probe = QStringLiteral("select count(*) from sfsj where xlh = ?");
    for (qint64 sequence = counted + 1;; ++sequence) {
        const QString candidate = serialText(prefix, date, sequence);
        // A longer serial cannot be stored in the key column: refused here rather than by the
        // save, which would report it as a database error after the cashier filled the form.
        if (platform::text::gbkLength(candidate) > kSerialMaxBytes) {
            result.errorText = QStringLiteral("业务流水号%1超过%2个字节，前缀“%3”太长。")
                                   .arg(candidate)
                                   .arg(kSerialMaxBytes)
                                   .arg(prefix);
            return result;
        }
        qint64 taken = 0;
        if (!count(tr, probe, {candidate}, &taken, &result.errorText))
            return result;
        if (taken == 0) {
            result.xlh = candidate;
            return result;
        }
    }
}

SerialResult noDate()
{
    return SerialResult{QString(), QStringLiteral("收据没有日期。")};
}

// Every receipt of the day, whatever its serial.
SerialResult allocateAfterDayCount(Transaction &tr, const QString &prefix, const QDate &date)
{
    if (!date.isValid())
        return noDate();
    SerialResult result;
    qint64 n = 0;
    if (!count(tr, QStringLiteral("select count(*) from sfsj where rq = ?"), {date}, &n, &result.errorText))
        return result;
    return probeFrom(tr, prefix, date, n);
}

// The day's receipts whose serial begins with `prefix`.
SerialResult allocateAfterPrefixCount(Transaction &tr, const QString &prefix, const QDate &date)
{
    if (!date.isValid())
        return noDate();
    // Every serial begins with the empty prefix; no empty text is bound, which a driver may send
    // as null.
    if (prefix.isEmpty())
        return allocateAfterDayCount(tr, prefix, date);
    // LIKE finds the rows through the pattern; the substr comparison (in characters, as both
    // engines count) keeps the match exact on SQLite, whose LIKE ignores the case of ASCII
    // letters: "mz" is another workstation's prefix than "MZ".
    const QString sql = QStringLiteral(
        "select count(*) from sfsj where rq = ? and xlh like ? escape '!' and substr(xlh, 1, cast(? as integer)) = ?");
    SerialResult result;
    qint64 n = 0;
    if (!count(tr, sql, {date, beginsWithPattern(prefix), qint64(prefix.toUcs4().size()), prefix}, &n, &result.errorText))
        return result;
    return probeFrom(tr, prefix, date, n);
}

} // namespace

QString serialText(const QString &prefix, const QDate &date, qint64 sequence)
{
    if (!date.isValid())
        return QString();
    return prefix + date.toString(QStringLiteral("yyMMdd")) + QStringLiteral("%1").arg(sequence, 5, 10, QLatin1Char('0'));
}

std::optional<QDate> serialDate(const QString &xlh, const QString &prefix)
{
    if (!xlh.startsWith(prefix) || xlh.size() < prefix.size() + 6)
        return std::nullopt;
    const QStringView digits = QStringView(xlh).mid(prefix.size(), 6);
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const QDate date(2000 + digits.left(2).toInt(), digits.mid(2, 2).toInt(), digits.mid(4, 2).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

SerialResult uf_getxlh(Transaction &tr, const QString &prefix, const QDate &date)
{
    return allocateAfterPrefixCount(tr, prefix, date);
}

SerialResult serialForRetry(Transaction &tr, const QString &prefix, const QString &taken, const QDate &rq)
{
    return allocateAfterPrefixCount(tr, prefix, serialDate(taken, prefix).value_or(rq));
}

SerialResult serialAfterDateChange(Transaction &tr, const QString &prefix, const QDate &rq)
{
    return allocateAfterDayCount(tr, prefix, rq);
}

SerialResult uf_getxlhday(Transaction &tr, const QDate &d_date)
{
    return allocateAfterDayCount(tr, QString(), d_date);
}

std::optional<TypedSerialRefusal> checkTypedSerial(Transaction &tr, const QString &typed)
{
    auto refuse = [](const QString &text, bool stop = false) {
        return std::optional<TypedSerialRefusal>(TypedSerialRefusal{text, stop});
    };
    const QString t = typed.trimmed();
    if (typed.isNull() || t.isEmpty())
        return refuse(QStringLiteral("业务流水号不能为空！"));
    // A serial is printed, searched for and typed again: no character in it may be invisible or
    // end the text early in the database.
    for (const QChar c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return refuse(QStringLiteral("业务流水号不能包含控制字符！"));
    if (platform::text::gbkLength(t) > kSerialMaxBytes)
        return refuse(QStringLiteral("业务流水号不能超过%1个字节！").arg(kSerialMaxBytes));
    QVariantList row;
    if (tr.selectInto(QStringLiteral("select count(*) from sfsj where xlh = ?"), {t}, row) != 0 || row.isEmpty()) {
        // A check that could not run proves nothing: the serial is not taken as free.
        return refuse(tr.SQLErrText.isEmpty() ? QStringLiteral("业务流水号检查出错！") : tr.SQLErrText, true);
    }
    if (row.first().toLongLong() > 0)
        return refuse(QStringLiteral("该业务流水号已经存在！"));
    return std::nullopt;
}

} // namespace receipts
