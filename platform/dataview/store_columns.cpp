// Column storage: every row ever created has an id, and its values live in per-column arrays at
// that id, typed once when the definition is set; conversion of any value to a column's type.
#include "platform/dataview/store_detail.h"

#include "platform/dataview/format.h"

#include <sys/mman.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace platform::dataview {

using namespace storedetail;

namespace storedetail {

QDateTime parseDateTimeText(const QString &text)
{
    const QString t = text.trimmed();
    static const char *formats[] = {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss", "yyyy-MM-ddThh:mm:ss",
                                    "yyyy-MM-dd hh:mm", "yyyy-MM-dd", "yyyy/MM/dd hh:mm:ss", "yyyy/MM/dd",
                                    "yyyy.MM.dd", "yyyy-M-d", "yyyy/M/d", "yyyyMMdd"};
    for (const char *f : formats) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODateWithMs);
    return iso;
}

QTime parseTimeText(const QString &text)
{
    static const char *formats[] = {"h:mm:ss.zzz", "h:mm:ss", "h:mm"};
    for (const char *f : formats) {
        const QTime time = QTime::fromString(text.trimmed(), QLatin1String(f));
        if (time.isValid())
            return time;
    }
    return {};
}

std::size_t arenaLimit = kArenaLimit;

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;

// `bytes` (whole pages) of fresh memory starting on a huge-page boundary and advised to be huge
// pages: only a huge page wholly inside the region can be one, and the first write to each makes
// it whole, so that a region of many megabytes fills with a fault each 2 MiB rather than each
// 4 KiB (on a virtual machine a fault costs several microseconds).
void *hugeAlignedRegion(std::size_t bytes)
{
    const std::size_t span = bytes + hugePage;
    void *raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return MAP_FAILED;
    char *const from = static_cast<char *>(raw);
    char *const start = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(from) + hugePage - 1)
                                                 & ~std::uintptr_t(hugePage - 1));
    if (start > from)
        munmap(from, std::size_t(start - from));
    if (from + span > start + bytes)
        munmap(start + bytes, std::size_t(from + span - (start + bytes)));
    madvise(start, bytes, MADV_HUGEPAGE);
    return start;
}

} // namespace

void PodBuffer::prepare(std::size_t from, std::size_t to)
{
    constexpr std::size_t pageSize = 4096;
    if (!m_mapped || to <= from)
        return;
    // Whole pages only; a page the range shares with its neighbours is left to its fault.
    const std::size_t first = (from + pageSize - 1) / pageSize * pageSize, end = to / pageSize * pageSize;
    // Where the system cannot (before Linux 5.14) the pages fault in as they are written.
    if (end > first)
        madvise(static_cast<char *>(m_data) + first, end - first, MADV_POPULATE_WRITE);
}

void PodBuffer::release()
{
    if (m_mapped)
        munmap(m_data, m_bytes);
    else
        std::free(m_data);
    m_data = nullptr;
    m_bytes = 0;
    m_mapped = false;
}

void PodBuffer::resize(std::size_t bytes, std::size_t keep)
{
    // Below this the heap serves; above, whole pages that grow by remapping until they reach a
    // huge page, then by copying into regions of huge pages; they shrink by remapping.
    constexpr std::size_t pageSize = 4096, mapped = 256 * 1024;
    keep = std::min(keep, bytes);
    if (bytes == 0) {
        release();
        return;
    }
    const std::size_t rounded = (bytes + pageSize - 1) / pageSize * pageSize;
    if (bytes >= mapped) {
        void *p = nullptr;
        if (rounded >= hugePage && rounded > m_bytes) {
            // Copied, not remapped: pages moved keep their size, and the partly written one at the
            // end would keep every page of its huge page small.
            p = hugeAlignedRegion(rounded);
            if (p != MAP_FAILED) {
                if (keep)
                    std::memcpy(p, m_data, keep);
                release();
            }
        } else if (m_mapped) {
            p = mremap(m_data, m_bytes, rounded, MREMAP_MAYMOVE);
        } else {
            // Less than a huge page: small pages whatever the advice.
            p = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p != MAP_FAILED && keep)
                std::memcpy(p, m_data, keep);
            if (p != MAP_FAILED)
                std::free(m_data);
        }
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        m_data = p;
        m_bytes = rounded;
        m_mapped = true;
        return;
    }
    void *p = std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
    if (keep)
        std::memcpy(p, m_data, keep);
    release();
    m_data = p;
    m_bytes = bytes;
}

} // namespace storedetail

void DataStore::buildColumns()
{
    m_columns.clear();
    if (!m_def)
        return;
    m_columns.resize(m_def->columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        c.type = m_def->columns[int(i)].type;
        c.kind = isNumeric(c.type) ? Column::Num
                 : (c.type == ColType::Char ? Column::Text : Column::Ticks);
    }
}

DataStore::RowId DataStore::newRow()
{
    const RowId id = RowId(m_status.size());
    growRows(std::size_t(id) + 1);
    return id;
}

void DataStore::growRows(std::size_t count)
{
    m_status.resize(count, std::uint8_t(Status::NotModified));
    for (Column &c : m_columns)
        c.grow(count);
}

QVariant DataStore::cell(RowId id, int col) const
{
    const Column &c = m_columns[std::size_t(col)];
    if (!c.valid[id])
        return {};
    switch (c.kind) {
    case Column::Num:
        if (c.type == ColType::Long)
            return QVariant(qint64(c.num[id]));
        return QVariant(c.num[id]);
    case Column::Ticks:
        if (c.type == ColType::Date)
            return QVariant(QDate::fromJulianDay(c.ticks[id]));
        if (c.type == ColType::Time)
            return QVariant(QTime::fromMSecsSinceStartOfDay(int(c.ticks[id])));
        return QVariant(dateTimeOf(c.ticks[id]));
    case Column::Text:
        return QVariant(decodeUtf8(c.textAt(id)));
    }
    return {};
}

bool DataStore::itemText(long row, int col, QString *text) const
{
    RowId id;
    if (col < 1 || col > int(m_columns.size()) || !rowAt(row, Buffer::Primary, &id))
        return false;
    const Column &c = m_columns[std::size_t(col - 1)];
    if (c.kind != Column::Text || !c.valid[id])
        return false;
    text->truncate(0);  // keeps its room
    appendUtf8(*text, c.textAt(id));
    return true;
}

QVariantList DataStore::distinctValues(int column) const
{
    QVariantList out;
    const int col = column - 1;
    if (col < 0 || col >= int(m_columns.size()))
        return out;
    const Column &c = m_columns[std::size_t(col)];
    bool null = false;
    // One row of each value, found by the value as stored: no value is made for the others.
    std::vector<RowId> firsts;
    if (c.kind == Column::Text) {
        QHash<QByteArrayView, RowId> seen;
        for (const RowId id : m_primary) {
            if (!c.valid[id]) {
                null = true;
                continue;
            }
            const QByteArrayView text = c.textAt(id);
            if (!seen.contains(text)) {
                seen.insert(text, id);
                firsts.push_back(id);
            }
        }
    } else {
        std::vector<std::pair<double, RowId>> keyed;
        keyed.reserve(m_primary.size());
        bool nan = false;  // a database may hand over NaN, which no order holds
        for (const RowId id : m_primary) {
            if (!c.valid[id]) {
                null = true;
            } else if (c.kind == Column::Num && std::isnan(c.num[id])) {
                if (!nan)
                    firsts.push_back(id);
                nan = true;
            } else {
                keyed.emplace_back(c.kind == Column::Num ? c.num[id] : double(c.ticks[id]), id);
            }
        }
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t i = 0; i < keyed.size(); ++i)
            if (i == 0 || keyed[i].first != keyed[i - 1].first)
                firsts.push_back(keyed[i].second);
    }
    out.reserve(qsizetype(firsts.size()) + (null ? 1 : 0));
    for (const RowId id : firsts)
        out.append(cell(id, col));
    if (null)
        out.append(QVariant());
    return out;
}

bool DataStore::storeCell(RowId id, int col, const QVariant &v)
{
    Column &c = m_columns[std::size_t(col)];
    if (!v.isValid() || v.isNull()) {
        c.valid[id] = 0;
        return true;
    }
    switch (c.kind) {
    case Column::Num: c.num[id] = v.toDouble(); break;
    case Column::Ticks:
        if (c.type == ColType::Date)
            c.ticks[id] = v.toDate().toJulianDay();
        else if (c.type == ColType::Time)
            c.ticks[id] = v.toTime().msecsSinceStartOfDay();
        else
            c.ticks[id] = ticksOf(v.toDateTime());
        break;
    case Column::Text:
        if (!c.setText(id, v.toString()))
            return false;
        break;
    }
    c.valid[id] = 1;
    return true;
}

QString DataStore::retrievalTooLarge(int col) const
{
    return QStringLiteral("检索到的数据太多：%1 列的文字超出了一列能存放的上限，请缩小检索范围后重试。").arg(columnName(col + 1));
}

// The values of one column are of one type, so the typed arrays order them as compareValues
// orders the values they stand for (nulls first), without making a QVariant per comparison.
int DataStore::compareCells(RowId a, RowId b, int col) const
{
    const Column &c = m_columns[std::size_t(col)];
    return c.compareCells(a, c, b);
}

bool DataStore::convertForColumn(int column, const QVariant &in, QVariant *out) const
{
    if (!m_def || column < 1 || column > int(m_columns.size()))
        return false;
    const ColType type = m_columns[std::size_t(column - 1)].type;
    if (!in.isValid() || in.isNull()) {
        *out = QVariant();
        return true;
    }
    const auto t = in.typeId();
    switch (type) {
    case ColType::Char:
        *out = t == QMetaType::QString ? in : QVariant(generalText(in));
        return true;
    case ColType::Number: case ColType::Real: case ColType::Decimal: case ColType::Long: {
        double d = 0;
        if (t == QMetaType::QString) {
            QString s = in.toString().trimmed();
            if (s.isEmpty()) {
                *out = QVariant();
                return true;
            }
            s.remove(QLatin1Char(','));
            bool ok = false;
            d = s.toDouble(&ok);
            if (!ok)
                return false;
        } else if (t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime) {
            return false;
        } else {
            bool ok = false;
            d = in.toDouble(&ok);
            if (!ok)
                return false;
        }
        if (!std::isfinite(d))
            return false;
        if (type == ColType::Long) {
            if (std::fabs(d) > 2147483647.0)
                return false;
            *out = QVariant(qint64(std::llround(d)));
        } else {
            *out = QVariant(d);
        }
        return true;
    }
    case ColType::Date: case ColType::DateTime: {
        QDateTime dt;
        if (t == QMetaType::QDate)
            dt = QDateTime(in.toDate(), QTime(0, 0));
        else if (t == QMetaType::QDateTime)
            dt = in.toDateTime();
        else if (t == QMetaType::QString) {
            if (in.toString().trimmed().isEmpty()) {
                *out = QVariant();
                return true;
            }
            dt = parseDateTimeText(in.toString());
        } else
            return false;
        qint64 ticks = 0;
        if (!dt.isValid() || (type == ColType::DateTime && !ticksOf(dt, &ticks)))
            return false;
        *out = type == ColType::Date ? QVariant(dt.date()) : QVariant(dt);
        return true;
    }
    case ColType::Time: {
        QTime tm;
        if (t == QMetaType::QTime)
            tm = in.toTime();
        else if (t == QMetaType::QDateTime)
            tm = in.toDateTime().time();
        else if (t == QMetaType::QString) {
            // An empty text is null, as an export writes a null time.
            const QString text = in.toString().trimmed();
            if (text.isEmpty()) {
                *out = QVariant();
                return true;
            }
            tm = parseTimeText(text);
        }
        if (!tm.isValid())
            return false;
        *out = QVariant(tm);
        return true;
    }
    }
    return false;
}


std::size_t DataStore::memoryBytes() const
{
    std::size_t bytes = m_status.capacity() + (m_primary.capacity() + m_filter.capacity() + m_deleted.capacity()) * sizeof(RowId);
    for (const Column &c : m_columns)
        bytes += c.num.capacity() * sizeof(double) + c.ticks.capacity() * sizeof(qint64)
                 + c.off.capacity() * sizeof(std::uint32_t) + c.arena.capacity()
                 + c.shared.capacity() * sizeof(std::uint32_t) + c.valid.capacity();
    for (const auto &[id, ch] : m_changes)
        bytes += sizeof(ch) + ch.modified.capacity() + ch.original.capacity() * sizeof(QVariant);
    return bytes;
}


} // namespace platform::dataview
