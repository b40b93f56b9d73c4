// Display formats: a format text from a definition or a modify, over values of every type.
#include "fuzz_support.h"

#include "platform/dataview/format.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

using namespace platform::dataview;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const double number = in.number();
    // A byte modulo 40, minus 8, gives decimals from -8 to 31, so negative places are tried too.
    const int decimals = int(in.byte() % 40) - 8;
    // Three bytes, high byte first: the bytes 1, 0, 0 give 65536 days after 1 January of year 1.
    const qint64 days = qint64(in.byte()) << 16 | qint64(in.byte()) << 8 | in.byte();
    const int msecs = int(in.byte()) << 16 | int(in.byte()) << 8 | in.byte();
    const QByteArray formatBytes = in.piece();
    const QByteArray valueBytes = in.rest();

    const QDate date = QDate(1, 1, 1).addDays(days);
    const QTime time = QTime::fromMSecsSinceStartOfDay(msecs % 86400000);
    // Each format is applied to a null, the double, its whole part, a date, a date-time, a time, a
    // boolean and free text. The whole part is 0 for NaN or beyond 9e18 in size.
    const QVariantList values = {QVariant(), number, qint64(number == number && std::fabs(number) < 9e18 ? qint64(number) : 0),
                                 date, QDateTime(date, time), time, true,
                                 QString::fromUtf8(valueBytes)};
    for (const QString &format : fuzz::decodings(formatBytes))
        for (const QVariant &v : values)
            formatValue(v, format);
    for (const QVariant &v : values)
        generalText(v);

    const QString rounded = roundHalfAway(number, decimals);
    const double value = roundedValue(number, decimals);
    // Checked only for finite numbers below 1e300 in size: the rounded text, read back as a
    // double, must parse and equal roundedValue.
    if (std::isfinite(number) && std::fabs(number) < 1e300) {
        bool ok = false;
        const double back = rounded.toDouble(&ok);
        fuzz::check(ok, "roundHalfAway gave no number", rounded);
        fuzz::check(back == value || (back == 0 && value == 0), "roundHalfAway and roundedValue disagree",
                    rounded + QStringLiteral(" vs ") + QString::number(value, 'g', 17));
    }
    return 0;
}
