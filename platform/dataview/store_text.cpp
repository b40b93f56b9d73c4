// Rows as text and XML: the tab-separated export the windows save, and the imports that add
// rows from text or from XML.
#include "platform/dataview/store_detail.h"

#include "platform/dataview/format.h"

#include <QRegularExpression>
#include <QStringView>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>

namespace platform::dataview {

namespace {

void appendDigits(QString &out, int v, int width)
{
    char buffer[8];
    for (int i = width - 1; i >= 0; --i, v /= 10)
        buffer[i] = char('0' + v % 10);
    out += QLatin1String(buffer, width);
}

void appendDay(QString &out, const QDate &day)
{
    int y = 0, m = 0, d = 0;
    day.getDate(&y, &m, &d);
    appendDigits(out, y, 4);
    out += QLatin1Char('-');
    appendDigits(out, m, 2);
    out += QLatin1Char('-');
    appendDigits(out, d, 2);
}

void appendTimeOfDay(QString &out, qint64 ms)
{
    const int s = int(ms / 1000);
    appendDigits(out, s / 3600, 2);
    out += QLatin1Char(':');
    appendDigits(out, s / 60 % 60, 2);
    out += QLatin1Char(':');
    appendDigits(out, s % 60, 2);
}

} // namespace

namespace storedetail {

namespace {

bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (; n > 0; ++p, --n)
        if (*p & 0x80)
            return false;
    return true;
}

// The code point starting at p, of well-formed UTF-8.
char32_t codePointAt(const unsigned char *p)
{
    if (p[0] < 0x80)
        return p[0];
    if (p[0] < 0xe0)
        return char32_t(p[0] & 0x1f) << 6 | (p[1] & 0x3f);
    if (p[0] < 0xf0)
        return char32_t(p[0] & 0x0f) << 12 | char32_t(p[1] & 0x3f) << 6 | (p[2] & 0x3f);
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3f) << 12 | char32_t(p[2] & 0x3f) << 6 | (p[3] & 0x3f);
}

} // namespace

bool isUtf8(QByteArrayView bytes) { return isAscii(bytes) || bytes.isValidUtf8(); }

int compareUtf8(QByteArrayView a, QByteArrayView b)
{
    const std::size_t common = std::size_t(std::min(a.size(), b.size()));
    const int r = common ? std::memcmp(a.data(), b.data(), common) : 0;
    if (r == 0)
        return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
    // The first character that differs; the bytes before it are the same in both.
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    std::size_t at = 0;
    while (pa[at] == pb[at])
        ++at;
    while (at > 0 && (pa[at] & 0xc0) == 0x80)
        --at;
    const char32_t ca = codePointAt(pa + at), cb = codePointAt(pb + at);
    // Beyond U+FFFF UTF-16 begins with a surrogate (U+D800..U+DBFF): after U+D7FF, before U+E000.
    const bool wideA = ca > 0xffff, wideB = cb > 0xffff;
    if (wideA != wideB)
        return (wideA ? cb >= 0xe000 : ca < 0xe000) ? -1 : 1;
    return ca < cb ? -1 : 1;
}

QString decodeUtf8(QByteArrayView bytes)
{
    // QString::fromUtf8 drops a leading byte order mark.
    if (bytes.startsWith("\xef\xbb\xbf"))
        return QChar(0xfeff) + QString::fromUtf8(bytes.sliced(3));
    return QString::fromUtf8(bytes);
}

void appendUtf8(QString &out, QByteArrayView bytes)
{
    if (isAscii(bytes)) {
        out += QLatin1String(bytes.data(), bytes.size());
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    const QChar *end = utf8.appendToBuffer(out.data() + at, bytes);
    out.truncate(end - out.constData());
}

} // namespace storedetail

// Each value is written straight into the text as exportText() words it, without a QVariant or
// a string of its own on the way: an export of a hundred thousand rows is one pass. Values whose
// words need more than that (numbers far from the ones people write, dates outside years 1 to
// 9999) go through exportText() itself.
QString DataStore::toText(bool headers) const
{
    QString text;
    writeText([&text](QStringView piece) {
        text += piece;
        return true;
    }, headers);
    return text;
}

bool DataStore::writeText(const TextSink &sink, bool headers, const QStringList &header) const
{
    // Lines gather up to about this many characters before the sink sees them: few calls, little
    // memory.
    constexpr qsizetype pieceSize = 1 << 16;
    QString out;
    out.reserve(pieceSize + 1024);
    if (headers) {
        QStringList names = header;
        if (names.isEmpty())
            for (int c = 1; c <= columnTotal(); ++c)
                names << columnName(c);
        out += names.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    // A tab or line break inside a value would break the row apart.
    auto cleanFrom = [&out](qsizetype at) {
        for (QChar *p = out.data() + at, *end = out.data() + out.size(); p != end; ++p)
            if (*p == QLatin1Char('\t') || *p == QLatin1Char('\r') || *p == QLatin1Char('\n'))
                *p = QLatin1Char(' ');
    };
    char digits[32];
    for (RowId id : m_primary) {
        for (int c = 0; c < int(m_columns.size()); ++c) {
            if (c)
                out += QLatin1Char('\t');
            const Column &col = m_columns[std::size_t(c)];
            if (!col.valid[id])
                continue;
            switch (col.kind) {
            case Column::Text:
            {
                const qsizetype at = out.size();
                storedetail::appendUtf8(out, col.textAt(id));
                cleanFrom(at);
                continue;
            }
            case Column::Num: {
                double v = col.num[id];
                // A real number goes out as the screen shows it: its 15 significant digits,
                // without the binary rest a sum leaves (exportText).
                if (col.type != ColType::Long) {
                    const auto rounded = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::general, 15);
                    double kept = v;
                    if (rounded.ec == std::errc() && std::from_chars(digits, rounded.ptr, kept).ec == std::errc())
                        v = kept;
                }
                // Below 2^53 the shortest plain decimals are the shortest digits generalText()
                // spells out; an integer column holds whole numbers in that range.
                if (v == 0) {
                    out += QLatin1Char('0');
                    continue;
                }
                const double size = std::fabs(v);
                if (size < 9007199254740992.0 && (size >= 1e-5 || col.type == ColType::Long)) {
                    const auto end = col.type == ColType::Long
                                         ? std::to_chars(digits, digits + sizeof digits, qint64(v)).ptr
                                         : std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed).ptr;
                    out += QLatin1String(digits, end - digits);
                    continue;
                }
                break;
            }
            case Column::Ticks: {
                const qint64 t = col.ticks[id];
                if (col.type == ColType::Time) {
                    if (t >= 0 && t < storedetail::msPerDay) {
                        appendTimeOfDay(out, t);
                        continue;
                    }
                    break;
                }
                const qint64 dayNumber = col.type == ColType::Date ? t : (t >= 0 ? t / storedetail::msPerDay : -1);
                const QDate day = QDate::fromJulianDay(dayNumber);
                if (dayNumber < 0 || !day.isValid() || day.year() < 1 || day.year() > 9999)
                    break;
                appendDay(out, day);
                if (col.type != ColType::Date) {
                    out += QLatin1Char(' ');
                    appendTimeOfDay(out, t % storedetail::msPerDay);
                }
                continue;
            }
            }
            const qsizetype at = out.size();
            out += exportText(cell(id, c));
            cleanFrom(at);
        }
        out += QStringLiteral("\r\n");
        if (out.size() >= pieceSize) {
            if (!sink(out))
                return false;
            out.truncate(0);  // keeps its room for the next piece
        }
    }
    return out.isEmpty() || sink(out);
}

long DataStore::importText(const QString &text)
{
    if (!m_def)
        return -1;
    QList<QVector<QVariant>> rows;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        QVector<QVariant> row(qsizetype(m_columns.size()));
        for (int c = 0; c < int(m_columns.size()) && c < fields.size(); ++c)
            if (!convertForColumn(c + 1, fields[c], &row[c])) {
                m_lastError = QStringLiteral("line %1, column %2: \"%3\" does not fit")
                                  .arg(rows.size() + 1).arg(c + 1).arg(fields[c]);
                return -1;
            }
        rows << row;
    }
    return appendImported(rows);
}

long DataStore::importXml(const QString &xml)
{
    if (!m_def)
        return -1;
    // The text is already decoded: drop the declaration's encoding claim.
    QString body = xml;
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    body.remove(decl);
    QXmlStreamReader reader(body);
    QList<QVector<QVariant>> rows;
    int depth = 0;
    QVector<QVariant> row;
    bool inRow = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 2) {
                inRow = true;
                row = QVector<QVariant>(qsizetype(m_columns.size()));
            } else if (depth == 3 && inRow) {
                const int c = column(reader.name().toString());
                const QString text = reader.readElementText();
                --depth;
                if (c > 0 && !text.isEmpty() && !convertForColumn(c, text, &row[c - 1])) {
                    m_lastError = QStringLiteral("\"%1\" does not fit column %2").arg(text, columnName(c));
                    return -1;
                }
            }
        } else if (reader.isEndElement()) {
            if (depth == 2 && inRow) {
                rows << row;
                inRow = false;
            }
            --depth;
        }
    }
    if (reader.hasError()) {
        m_lastError = reader.errorString();
        return -1;
    }
    return appendImported(rows);
}

long DataStore::appendImported(const QList<QVector<QVariant>> &rows)
{
    // Imported rows are new rows after those already there; all or nothing was checked before.
    const long first = long(m_primary.size()) + 1;
    const RowId firstId = RowId(m_status.size());
    for (const auto &row : rows) {
        const RowId id = newRow();
        m_status[id] = std::uint8_t(Status::NewModified);
        for (int c = 0; c < row.size(); ++c) {
            if (!storeCell(id, c, row[c])) {
                m_primary.resize(std::size_t(first - 1));
                dropRows(firstId);
                m_lastError = QStringLiteral("the texts of column %1 are at their limit").arg(columnName(c + 1));
                return -1;
            }
        }
        m_primary.push_back(id);
    }
    if (m_current < 0 && !m_primary.empty())
        m_current = 0;
    if (!rows.isEmpty())
        announce(Change::Inserted, first, long(m_primary.size()));
    return long(rows.size());
}

} // namespace platform::dataview
