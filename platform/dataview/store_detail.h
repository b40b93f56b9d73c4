#pragma once

// What the store's files share and nobody else sees: the column arrays, the change record of a
// row and the conversions between stored ticks and Qt's dates.

#include "platform/dataview/store.h"

#include <QDateTime>
#include <QStringView>

#include <cstdint>
#include <vector>

namespace platform::dataview {

// ---------------------------------------------------------------------------------------------
// Storage. Every row ever created has an id; its values live in per-column arrays at that id,
// so moving rows between buffers, filtering and sorting only shuffle ids and never copy values.
// Texts sit in one UTF-16 arena per column; a changed text is appended and the old one left
// behind (reset() starts afresh).

struct DataStore::Column {
    enum Kind { Num, Ticks, Text } kind = Text;
    ColType type = ColType::Char;
    std::vector<double> num;
    std::vector<qint64> ticks;          // Date: julian day; DateTime: day * 86400000 + ms; Time: ms
    std::vector<std::uint32_t> off, len;
    std::vector<char16_t> arena;
    std::vector<std::uint8_t> valid;

    void grow(std::size_t n)
    {
        valid.resize(n, 0);
        switch (kind) {
        case Num: num.resize(n, 0); break;
        case Ticks: ticks.resize(n, 0); break;
        case Text: off.resize(n, 0); len.resize(n, 0); break;
        }
    }
    void setText(std::size_t id, QStringView s)
    {
        off[id] = std::uint32_t(arena.size());
        len[id] = std::uint32_t(s.size());
        arena.insert(arena.end(), s.utf16(), s.utf16() + s.size());
    }
};

struct DataStore::RowChange {
    std::vector<std::uint8_t> modified;  // per column
    std::vector<QVariant> original;      // the row as retrieved, for the update's key and "original" reads
};

namespace storedetail {

constexpr qint64 msPerDay = 86400000;

inline qint64 ticksOf(const QDateTime &dt) { return dt.date().toJulianDay() * msPerDay + dt.time().msecsSinceStartOfDay(); }
inline QDateTime dateTimeOf(qint64 t)
{
    const qint64 day = t >= 0 ? t / msPerDay : (t - msPerDay + 1) / msPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(t - day * msPerDay)));
}

// A date or date-time written in any of the forms people and drivers use; invalid when none fits.
QDateTime parseDateTimeText(const QString &text);

} // namespace storedetail

} // namespace platform::dataview
