#pragma once

// What the store's files share and nobody else sees: the column arrays, the change record of a
// row and the conversions between stored ticks and Qt's dates.

#include "platform/dataview/store.h"
#include "platform/db/transaction.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace platform::dataview {

// ---------------------------------------------------------------------------------------------
// Storage. Every row ever created has an id; its values live in per-column arrays at that id,
// so moving rows between buffers, filtering and sorting only shuffle ids and never copy values.
// Texts sit in one UTF-8 arena per column, each after its length; a cell holds where its text
// starts. A text a column met before is kept once: the few names, departments and kinds that fill
// most of a column's cells take no room of their own (up to a few thousand distinct texts; a
// column with more keeps each new text where it came). A changed text is appended and the old one
// left behind, never written over where it stands, since other cells may share it (reset() starts
// afresh). Where a text starts is held in 32 bits, so an arena stops short of 4 GiB: a text that
// would take it further is refused, and the retrieval or the set that brought it fails.

namespace storedetail {

// A growable array of plain values. Small arrays live on the heap. Larger ones live in pages of
// their own, which grow by remapping up to a huge page (2 MiB); beyond it they are copied into a
// fresh region of huge pages at each doubling and the old region is handed back at once, so that
// a retrieval of a million rows fills with a fault each 2 MiB. shrink() hands back what a
// retrieval did not use.
class PodBuffer {
public:
    PodBuffer() = default;
    ~PodBuffer() { release(); }
    PodBuffer(PodBuffer &&o) noexcept : m_data(o.m_data), m_bytes(o.m_bytes), m_mapped(o.m_mapped)
    {
        o.m_data = nullptr;
        o.m_bytes = 0;
        o.m_mapped = false;
    }
    PodBuffer &operator=(PodBuffer &&o) noexcept
    {
        if (this != &o) {
            release();
            std::swap(m_data, o.m_data);
            std::swap(m_bytes, o.m_bytes);
            std::swap(m_mapped, o.m_mapped);
        }
        return *this;
    }
    PodBuffer(const PodBuffer &) = delete;
    PodBuffer &operator=(const PodBuffer &) = delete;

    void *data() const { return m_data; }
    std::size_t bytes() const { return m_bytes; }
    // Exactly `bytes` of room, the first `keep` bytes kept.
    void resize(std::size_t bytes, std::size_t keep);
    // Makes the pages of bytes [from, to) ready to be written in one call rather than a fault at
    // each page's first write, where the room is mapped; nothing else changes.
    void prepare(std::size_t from, std::size_t to);

private:
    void release();
    void *m_data = nullptr;
    std::size_t m_bytes = 0;
    bool m_mapped = false;
};

template <class T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_buffer.bytes() / sizeof(T); }
    T *data() { return static_cast<T *>(m_buffer.data()); }
    const T *data() const { return static_cast<const T *>(m_buffer.data()); }
    T &operator[](std::size_t i) { return data()[i]; }
    const T &operator[](std::size_t i) const { return data()[i]; }

    void clear() { m_size = 0; }  // keeps the room
    void reserve(std::size_t n)
    {
        if (n > capacity())
            m_buffer.resize(n * sizeof(T), m_size * sizeof(T));
    }
    void resize(std::size_t n, T fill = T())
    {
        if (n > capacity())
            reserve(std::max({n, capacity() * 2, std::size_t(64)}));
        for (std::size_t i = m_size; i < n; ++i)
            data()[i] = fill;
        m_size = n;
    }
    // Size n, the values past the old size left for the caller to write.
    void resizeUnwritten(std::size_t n)
    {
        if (n > capacity())
            reserve(std::max({n, capacity() * 2, std::size_t(64)}));
        m_size = n;
    }
    void push_back(T v) { resize(m_size + 1, v); }
    // Room for n more values at the end, to be written and then kept with keep().
    T *room(std::size_t n)
    {
        if (m_size + n > capacity())
            reserve(std::max({m_size + n, capacity() * 2, std::size_t(64)}));
        return data() + m_size;
    }
    void keep(std::size_t n) { m_size += n; }
    void append(const T *p, std::size_t n)
    {
        if (n == 0)
            return;
        if (m_size + n > capacity())
            reserve(std::max({m_size + n, capacity() * 2, std::size_t(64)}));
        std::memcpy(data() + m_size, p, n * sizeof(T));
        m_size += n;
    }
    void shrink() { m_buffer.resize(m_size * sizeof(T), m_size * sizeof(T)); }
    // Values [from, to), about to be written, made ready in one call (PodBuffer::prepare).
    void prepare(std::size_t from, std::size_t to)
    {
        m_buffer.prepare(from * sizeof(T), std::min(to, capacity()) * sizeof(T));
    }

private:
    PodBuffer m_buffer;
    std::size_t m_size = 0;
};

} // namespace storedetail

// Text helpers of the store: UTF-8 as the arenas hold it.
namespace storedetail {

// The most bytes a column's arena may hold: below 2^32, so that every start fits a cell's 32 bits
// and one more (a shared text's slot holds its start plus one). Only a test sets it lower, to meet
// the limit without gigabytes of texts.
extern std::size_t arenaLimit;
constexpr std::size_t kArenaLimit = std::numeric_limits<std::uint32_t>::max();

// A hash of a text's bytes, eight at a time.
inline std::uint64_t textHash(QByteArrayView bytes)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ std::uint64_t(bytes.size());
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
    }
    // The last bytes by whole loads (two that may overlap, or three single bytes): the length
    // is already in the hash.
    if (n > 0) {
        std::uint64_t word;
        if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, p, 4);
            std::memcpy(&b, p + n - 4, 4);
            word = std::uint64_t(a) << 32 | b;
        } else {
            word = std::uint64_t(std::uint8_t(p[0])) << 16 | std::uint64_t(std::uint8_t(p[n >> 1])) << 8 | std::uint8_t(p[n - 1]);
        }
        h = (h ^ word) * 0xc4ceb9fe1a85ec53ull;
    }
    h ^= h >> 29;
    return h;
}

// Two UTF-8 texts in the order of their UTF-16 units, as QString::compare orders them: code point
// order but for the characters beyond U+FFFF, which UTF-16 writes as surrogates and so puts before
// U+E000..U+FFFF.
int compareUtf8(QByteArrayView a, QByteArrayView b);

// The text as a QString; a leading byte order mark is a character of the text, not dropped.
QString decodeUtf8(QByteArrayView bytes);

// The text's UTF-16 units after `out`'s, into its own room.
void appendUtf8(QString &out, QByteArrayView bytes);

// True when the bytes are well-formed UTF-8.
bool isUtf8(QByteArrayView bytes);

} // namespace storedetail

struct DataStore::Column {
    enum Kind { Num, Ticks, Text } kind = Text;
    ColType type = ColType::Char;
    storedetail::PodArray<double> num;
    storedetail::PodArray<qint64> ticks;          // Date: julian day; DateTime: day * 86400000 + ms; Time: ms
    storedetail::PodArray<std::uint32_t> off;     // Text: where the cell's text starts in the arena
    storedetail::PodArray<char> arena;            // Text: each text's byte count (7 bits a byte, low first), then its UTF-8
    storedetail::PodArray<std::uint8_t> valid;
    // The texts kept once so far, by their hash: where each starts, plus one; 0 for a free slot.
    // At most half the slots are taken.
    std::vector<std::uint32_t> shared;
    std::uint32_t sharedCount = 0;
    bool sharing = true;        // whether new texts are still looked up in `shared`
    bool mayShare = true;       // false for a column read into over and over (a crosstab's source)

    static constexpr std::uint32_t sharedLimit = 4096;

    // Room for ids 0..n-1, new ones null; fewer than there are drops the last.
    void grow(std::size_t n)
    {
        valid.resize(n, 0);
        switch (kind) {
        case Num: num.resize(n, 0); break;
        case Ticks: ticks.resize(n, 0); break;
        case Text: off.resize(n, 0); break;
        }
    }
    // Room for ids 0..n-1 whose cells a reader is about to write: nothing is written here, so each
    // cell is written once.
    void growUnwritten(std::size_t n)
    {
        valid.resizeUnwritten(n);
        switch (kind) {
        case Num: num.resizeUnwritten(n); break;
        case Ticks: ticks.resizeUnwritten(n); break;
        case Text: off.resizeUnwritten(n); break;
        }
    }
    // Cells [from, to), about to be written by a reader, made ready at once.
    void prepare(std::size_t from, std::size_t to)
    {
        valid.prepare(from, to);
        switch (kind) {
        case Num: num.prepare(from, to); break;
        case Ticks: ticks.prepare(from, to); break;
        case Text: off.prepare(from, to); break;
        }
    }
    // The text stored at `at` in the arena.
    QByteArrayView textFrom(std::uint32_t at) const
    {
        const auto *p = reinterpret_cast<const unsigned char *>(arena.data()) + at;
        std::size_t n = *p & 0x7f;
        for (int shift = 7; *p++ & 0x80; shift += 7)
            n |= std::size_t(*p & 0x7f) << shift;
        return QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n));
    }
    QByteArrayView textAt(std::size_t id) const { return textFrom(off[id]); }
    // No start: the text would take the arena past arenaLimit.
    static constexpr std::uint32_t noRoom = std::numeric_limits<std::uint32_t>::max();
    // Where well-formed UTF-8 `bytes` stand in the arena: where the same text already stands, or
    // where they are appended; noRoom, with nothing changed, when they do not fit.
    [[nodiscard]] std::uint32_t putText(QByteArrayView bytes)
    {
        std::uint32_t *slot = nullptr;
        if (sharing && mayShare) {
            if (std::size_t(sharedCount) * 2 >= shared.size())
                growShared();
            const std::size_t mask = shared.size() - 1;
            for (std::size_t i = storedetail::textHash(bytes) & mask;; i = (i + 1) & mask) {
                if (shared[i] == 0) {
                    slot = &shared[i];
                    break;
                }
                const QByteArrayView known = textFrom(shared[i] - 1);
                if (known.size() == bytes.size() && std::memcmp(known.data(), bytes.data(), std::size_t(bytes.size())) == 0)
                    return shared[i] - 1;
            }
        }
        const std::size_t n = std::size_t(bytes.size());
        std::size_t head = 1;
        for (std::size_t rest = n >> 7; rest; rest >>= 7)
            ++head;
        if (n > storedetail::arenaLimit || arena.size() + head + n > storedetail::arenaLimit)
            return noRoom;
        const std::uint32_t at = std::uint32_t(arena.size());
        char *p = arena.room(head + n);
        std::size_t k = 0;
        std::size_t length = n;
        for (; length >= 0x80; length >>= 7)
            p[k++] = char((length & 0x7f) | 0x80);
        p[k] = char(length);
        if (n)
            std::memcpy(p + head, bytes.data(), n);
        arena.keep(head + n);
        if (slot) {
            *slot = at + 1;
            // A column of many distinct texts (serials, record numbers) stops looking them up.
            if (++sharedCount == sharedLimit)
                stopSharing();
        }
        return at;
    }
    // Twice the slots (64 at first), the texts kept so far placed again.
    void growShared()
    {
        std::vector<std::uint32_t> old(std::max<std::size_t>(64, shared.size() * 2), 0u);
        old.swap(shared);
        const std::size_t mask = shared.size() - 1;
        for (const std::uint32_t atPlusOne : old) {
            if (atPlusOne == 0)
                continue;
            std::size_t i = storedetail::textHash(textFrom(atPlusOne - 1)) & mask;
            while (shared[i] != 0)
                i = (i + 1) & mask;
            shared[i] = atPlusOne;
        }
    }
    void stopSharing()
    {
        sharing = false;
        std::vector<std::uint32_t>().swap(shared);
    }
    // Cell `id` holds the text, or is left as it was (false) when the text finds no room.
    [[nodiscard]] bool setText(std::size_t id, QStringView s) { return holdText(id, putText(s.toUtf8())); }
    // A text in UTF-8 as a database hands it over, kept as it came when well-formed; anything else
    // is read as QStringDecoder reads it (each broken sequence a replacement character).
    [[nodiscard]] bool setUtf8(std::size_t id, QByteArrayView bytes, QStringDecoder &utf8)
    {
        if (storedetail::isUtf8(bytes))
            return holdText(id, putText(bytes));
        return setText(id, QString(utf8.decode(bytes)));
    }
    [[nodiscard]] bool holdText(std::size_t id, std::uint32_t at)
    {
        if (at == noRoom)
            return false;
        off[id] = at;
        return true;
    }
    // A cell of another column of the same type into cell `id`, as it is stored; false, with the
    // cell as it was, when its text finds no room.
    [[nodiscard]] bool copyCell(const Column &from, std::size_t fromId, std::size_t id)
    {
        if (from.valid[fromId] && kind == Text && !holdText(id, putText(from.textAt(fromId))))
            return false;
        valid[id] = from.valid[fromId];
        if (!valid[id])
            return true;
        switch (kind) {
        case Num: num[id] = from.num[fromId]; break;
        case Ticks: ticks[id] = from.ticks[fromId]; break;
        case Text: break;
        }
        return true;
    }
    // Cell a of this column against cell b of a column of the same type, ordered as compareValues
    // orders the values they stand for (nulls first), without making a value.
    int compareCells(std::size_t a, const Column &other, std::size_t b) const
    {
        const bool va = valid[a], vb = other.valid[b];
        if (!va || !vb)
            return va == vb ? 0 : (va ? 1 : -1);
        switch (kind) {
        case Num: return num[a] < other.num[b] ? -1 : (other.num[b] < num[a] ? 1 : 0);
        case Ticks: return ticks[a] < other.ticks[b] ? -1 : (other.ticks[b] < ticks[a] ? 1 : 0);
        case Text: return storedetail::compareUtf8(textAt(a), other.textAt(b));
        }
        return 0;
    }
    // A hash of cell `id` that cells compareCells finds equal share, NaN aside: every NaN hashes
    // alike.
    std::uint64_t hashCell(std::size_t id) const
    {
        if (!valid[id])
            return 0x9e3779b97f4a7c15ull;
        switch (kind) {
        case Num: {
            // 0 and -0 are equal.
            const double d = num[id] == 0 ? 0.0 : (num[id] != num[id] ? std::numeric_limits<double>::quiet_NaN() : num[id]);
            std::uint64_t bits = 0;
            std::memcpy(&bits, &d, sizeof bits);
            return bits;
        }
        case Ticks: return std::uint64_t(ticks[id]);
        case Text: return storedetail::textHash(textAt(id));
        }
        return 0;
    }
    // No texts, the cells left as they are (to be written again).
    void clearTexts()
    {
        arena.clear();
        std::vector<std::uint32_t>().swap(shared);
        sharedCount = 0;
        sharing = true;
    }
    // Empty, keeping the room for rows read again.
    void clear()
    {
        num.clear();
        ticks.clear();
        off.clear();
        clearTexts();
        valid.clear();
    }
    // Hands back the room a retrieval did not use. Texts written later are no longer looked up.
    void shrink()
    {
        num.shrink();
        ticks.shrink();
        off.shrink();
        arena.shrink();
        valid.shrink();
        stopSharing();
    }
};

// How a retrieval reads the cells of a cursor's rows: texts, numbers and dates straight from the
// cursor's block into the column arrays, anything else through the general conversion. Made for
// the cursor's columns once its select is sent; the columns beyond the store's are left unread.
struct DataStore::CellReader {
    CellReader(const DataStore &store, const db::Cursor &cursor);
    // The cursor's current row into row `id` of the store it was made for; false when a text
    // found no room in its column (fullColumn, 0-based), the row then only partly written.
    bool read(DataStore &store, const db::Cursor &cursor, RowId id);

    enum Way : std::uint8_t { AsText, AsNumber, AsTicks, Converted };
    int columns = 0;
    std::vector<Way> ways;
    // The same ways as the cursor takes them, and the row it took.
    std::vector<db::CellWay> asked;
    std::vector<db::CellValue> cells;
    QVariant converted;
    int fullColumn = -1;
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

struct DataStore::RowChange {
    std::vector<std::uint8_t> modified;  // per column
    std::vector<QVariant> original;      // the row as retrieved, for the update's key and "original" reads
};

namespace storedetail {

constexpr qint64 msPerDay = 86400000;

// A date-time is held as milliseconds since the start of the Julian day count. QDate reaches
// millions of years further than that holds: such a date-time has no ticks (false), and
// convertForColumn refuses it as it refuses any date it cannot read.
inline bool ticksOf(const QDateTime &dt, qint64 *out)
{
    qint64 t = 0;
    if (__builtin_mul_overflow(dt.date().toJulianDay(), msPerDay, &t)
        || __builtin_add_overflow(t, qint64(std::max(dt.time().msecsSinceStartOfDay(), 0)), &t))
        return false;
    *out = t;
    return true;
}
// Only values convertForColumn let through are stored; anything else is held at the nearer end
// of the range rather than wrapping round.
inline qint64 ticksOf(const QDateTime &dt)
{
    qint64 t = 0;
    if (ticksOf(dt, &t))
        return t;
    return dt.date().toJulianDay() < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}
inline QDateTime dateTimeOf(qint64 t)
{
    qint64 day = t / msPerDay, ms = t % msPerDay;
    if (ms < 0) {
        --day;
        ms += msPerDay;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// A date or date-time written in any of the forms people and drivers use; invalid when none fits.
QDateTime parseDateTimeText(const QString &text);
// A time of day as hh:mm:ss.zzz, hh:mm:ss or hh:mm (the hour may have one digit); invalid else.
QTime parseTimeText(const QString &text);

} // namespace storedetail

} // namespace platform::dataview
