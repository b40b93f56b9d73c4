#include "platform/dataview/store.h"

#include "platform/dataview/expression.h"
#include "platform/dataview/format.h"
#include "platform/db/transaction.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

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

namespace {

constexpr qint64 msPerDay = 86400000;

qint64 ticksOf(const QDateTime &dt) { return dt.date().toJulianDay() * msPerDay + dt.time().msecsSinceStartOfDay(); }
QDateTime dateTimeOf(qint64 t)
{
    const qint64 day = t >= 0 ? t / msPerDay : (t - msPerDay + 1) / msPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(t - day * msPerDay)));
}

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

// Compares two values for sorting: nulls first, numbers numerically, texts by code point,
// dates by time.
int compareValues(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    const auto ta = a.typeId(), tb = b.typeId();
    auto isNum = [](int t) {
        return t == QMetaType::Double || t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::Bool;
    };
    if (isNum(ta) && isNum(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QString || tb == QMetaType::QString) {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (ta == QMetaType::QDate || ta == QMetaType::QDateTime || tb == QMetaType::QDate || tb == QMetaType::QDateTime) {
        const QDateTime x = ta == QMetaType::QDate ? QDateTime(a.toDate(), QTime(0, 0)) : a.toDateTime();
        const QDateTime y = tb == QMetaType::QDate ? QDateTime(b.toDate(), QTime(0, 0)) : b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ta == QMetaType::QTime && tb == QMetaType::QTime)
        return a.toTime() < b.toTime() ? -1 : (b.toTime() < a.toTime() ? 1 : 0);
    const int c = a.toString().compare(b.toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The database name of a column without its table: "sfsj.xlh" -> "xlh".
QString dbColumn(const ColumnDef &c)
{
    const QString db = c.attrs.get(QStringLiteral("dbname"), c.name);
    return db.section(QLatin1Char('.'), -1).trimmed();
}

} // namespace

// ---------------------------------------------------------------------------------------------

DataStore::DataStore() = default;

DataStore::DataStore(const QString &viewName) { setDataObject(viewName); }

DataStore::~DataStore() = default;

int DataStore::setDataObject(const QString &viewName)
{
    QString error;
    auto view = loadView(viewName, &error);
    if (!view) {
        m_lastError = error;
        return -1;
    }
    return setDefinition(view);
}

int DataStore::setDefinition(std::shared_ptr<const ViewDef> view)
{
    if (!view)
        return -1;
    m_def = std::move(view);
    m_children.clear();
    m_crossSource.reset();
    m_crossTemplate = m_def->layout() == QLatin1String("crosstab") ? std::make_shared<ViewDef>(*m_def) : nullptr;
    m_expressions.clear();
    m_filterText = m_def->attrs.get(QStringLiteral("filter"));
    m_sortText = m_def->attrs.get(QStringLiteral("sort"));
    clearRows();
    return 1;
}

QString DataStore::dataObject() const { return m_def ? m_def->name : QString(); }

const ViewDef &DataStore::definition() const
{
    static const ViewDef none;
    return m_def ? *m_def : none;
}

std::shared_ptr<ViewDef> DataStore::editableDefinition()
{
    // Definitions are shared between stores until one of them changes its own.
    auto copy = std::make_shared<ViewDef>(*m_def);
    m_def = copy;
    m_expressions.clear();
    return copy;
}

void DataStore::clearRows()
{
    buildColumns();
    m_status.clear();
    m_changes.clear();
    m_primary.clear();
    m_filter.clear();
    m_deleted.clear();
    m_current = -1;
    touch();
}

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

void DataStore::touch()
{
    ++m_generation;
    if (changed)
        changed();
}

DataStore::RowId DataStore::newRow()
{
    const RowId id = RowId(m_status.size());
    m_status.push_back(std::uint8_t(Status::NotModified));
    for (Column &c : m_columns)
        c.grow(m_status.size());
    return id;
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
        return QVariant(QString(reinterpret_cast<const QChar *>(c.arena.data() + c.off[id]), qsizetype(c.len[id])));
    }
    return {};
}

void DataStore::storeCell(RowId id, int col, const QVariant &v)
{
    Column &c = m_columns[std::size_t(col)];
    if (!v.isValid() || v.isNull()) {
        c.valid[id] = 0;
        return;
    }
    c.valid[id] = 1;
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
    case Column::Text: c.setText(id, v.toString()); break;
    }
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
        if (!dt.isValid())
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
        else if (t == QMetaType::QString)
            tm = QTime::fromString(in.toString().trimmed(), QStringLiteral("hh:mm:ss"));
        if (!tm.isValid())
            return false;
        *out = QVariant(tm);
        return true;
    }
    }
    return false;
}

std::vector<DataStore::RowId> *DataStore::buffer(Buffer b)
{
    return b == Buffer::Primary ? &m_primary : (b == Buffer::Filter ? &m_filter : &m_deleted);
}

const std::vector<DataStore::RowId> *DataStore::buffer(Buffer b) const
{
    return b == Buffer::Primary ? &m_primary : (b == Buffer::Filter ? &m_filter : &m_deleted);
}

bool DataStore::rowAt(long row, Buffer b, RowId *id) const
{
    const auto *buf = buffer(b);
    if (row < 1 || row > long(buf->size()))
        return false;
    *id = (*buf)[std::size_t(row - 1)];
    return true;
}

// ---------------------------------------------------------------------------------------------
// Columns and items

int DataStore::column(const QString &name) const
{
    QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const int k = n.mid(1).toInt(&ok);
        return ok && k >= 1 && k <= int(m_columns.size()) ? k : 0;
    }
    return m_def ? m_def->columnIndex(n) + 1 : 0;
}

QString DataStore::columnName(int col) const
{
    return m_def && col >= 1 && col <= m_def->columns.size() ? m_def->columns[col - 1].name : QString();
}

int DataStore::columnTotal() const { return int(m_columns.size()); }

QVariant DataStore::getItem(long row, int col, Buffer b, bool original) const
{
    RowId id;
    if (col < 1 || col > int(m_columns.size()) || !rowAt(row, b, &id))
        return {};
    if (original) {
        const auto it = m_changes.find(id);
        if (it != m_changes.end() && !it->second.original.empty())
            return it->second.original[std::size_t(col - 1)];
    }
    return cell(id, col - 1);
}

QVariant DataStore::getItem(long row, const QString &col, Buffer b, bool original) const
{
    return getItem(row, column(col), b, original);
}

QString DataStore::getItemString(long row, const QString &col) const
{
    const QVariant v = getItem(row, col);
    return v.typeId() == QMetaType::QString ? v.toString() : generalText(v);
}

double DataStore::getItemNumber(long row, const QString &col) const { return getItem(row, col).toDouble(); }

QDate DataStore::getItemDate(long row, const QString &col) const
{
    const QVariant v = getItem(row, col);
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
}

QDateTime DataStore::getItemDateTime(long row, const QString &col) const
{
    const QVariant v = getItem(row, col);
    return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

int DataStore::setItem(long row, int col, const QVariant &value)
{
    RowId id;
    QVariant converted;
    if (col < 1 || col > int(m_columns.size()) || !rowAt(row, Buffer::Primary, &id)
        || !convertForColumn(col, value, &converted)) {
        m_lastError = QStringLiteral("setItem: row %1, column %2: the value does not fit").arg(row).arg(col);
        return -1;
    }
    const auto status = Status(m_status[id]);
    RowChange &change = m_changes[id];
    if (change.modified.empty())
        change.modified.assign(m_columns.size(), 0);
    if (status == Status::NotModified || status == Status::DataModified) {
        // The first change of a retrieved row remembers the row as it was.
        if (change.original.empty()) {
            change.original.reserve(m_columns.size());
            for (int c = 0; c < int(m_columns.size()); ++c)
                change.original.push_back(cell(id, c));
        }
        m_status[id] = std::uint8_t(Status::DataModified);
    } else {
        m_status[id] = std::uint8_t(Status::NewModified);
    }
    change.modified[std::size_t(col - 1)] = 1;
    storeCell(id, col - 1, converted);
    touch();
    return 1;
}

int DataStore::setItem(long row, const QString &col, const QVariant &value) { return setItem(row, column(col), value); }

Status DataStore::getItemStatus(long row, int col, Buffer b) const
{
    RowId id;
    if (!rowAt(row, b, &id))
        return Status::NotModified;
    const auto status = Status(m_status[id]);
    if (col == 0)
        return status;
    const auto it = m_changes.find(id);
    const bool modified = it != m_changes.end() && col >= 1 && col <= int(it->second.modified.size())
                          && it->second.modified[std::size_t(col - 1)];
    return modified ? Status::DataModified : Status::NotModified;
}

int DataStore::setItemStatus(long row, int col, Buffer b, Status status)
{
    RowId id;
    if (!rowAt(row, b, &id) || col < 0 || col > int(m_columns.size()))
        return -1;
    if (col == 0) {
        m_status[id] = std::uint8_t(status);
        if (status == Status::NotModified || status == Status::New)
            m_changes.erase(id);
    } else {
        RowChange &change = m_changes[id];
        if (change.modified.empty())
            change.modified.assign(m_columns.size(), 0);
        change.modified[std::size_t(col - 1)] = status == Status::DataModified ? 1 : 0;
        if (status == Status::DataModified && Status(m_status[id]) == Status::NotModified)
            m_status[id] = std::uint8_t(Status::DataModified);
        if (status == Status::DataModified && Status(m_status[id]) == Status::New)
            m_status[id] = std::uint8_t(Status::NewModified);
    }
    touch();
    return 1;
}

long DataStore::modifiedCount() const
{
    long n = 0;
    for (const auto *buf : {&m_primary, &m_filter})
        for (RowId id : *buf)
            if (Status(m_status[id]) == Status::DataModified || Status(m_status[id]) == Status::NewModified)
                ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Rows

void DataStore::applyInitialValues(RowId id)
{
    for (int c = 0; c < m_def->columns.size(); ++c) {
        const Attributes &a = m_def->columns[c].attrs;
        if (!a.has(QStringLiteral("initial")))
            continue;
        const QString text = a.get(QStringLiteral("initial"));
        QVariant v;
        if (text.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0 && m_columns[std::size_t(c)].kind == Column::Ticks)
            v = QDateTime(QDate::currentDate(), QTime(0, 0));
        else if (convertForColumn(c + 1, text, &v))
            storeCell(id, c, v);
        if (v.isValid())
            storeCell(id, c, v);
    }
}

long DataStore::insertRow(long before)
{
    if (!m_def || before < 0 || before > long(m_primary.size()) + 1) {
        m_lastError = QStringLiteral("insertRow: no row %1").arg(before);
        return -1;
    }
    const RowId id = newRow();
    m_status[id] = std::uint8_t(Status::New);
    applyInitialValues(id);
    const std::size_t at = before == 0 ? m_primary.size() : std::size_t(before - 1);
    m_primary.insert(m_primary.begin() + qsizetype(at), id);
    if (m_current >= int(at))
        ++m_current;
    touch();
    return long(at + 1);
}

int DataStore::deleteRow(long row)
{
    if (row == 0)
        row = m_current + 1;
    RowId id;
    if (!rowAt(row, Buffer::Primary, &id))
        return -1;
    m_primary.erase(m_primary.begin() + (row - 1));
    const auto status = Status(m_status[id]);
    // Rows that never reached the database have nothing to delete there.
    if (status == Status::DataModified || status == Status::NotModified)
        m_deleted.push_back(id);
    if (m_current >= int(m_primary.size()))
        m_current = int(m_primary.size()) - 1;
    touch();
    return 1;
}

int DataStore::reset()
{
    if (!m_def)
        return -1;
    clearRows();
    return 1;
}

int DataStore::setRow(long row)
{
    if (row < 1 || row > long(m_primary.size()))
        return -1;
    m_current = int(row - 1);
    touch();
    return 1;
}

int DataStore::rowsCopy(long start, long end, Buffer from, DataStore &target, long before, Buffer to) const
{
    const auto *src = buffer(from);
    if (start < 1 || end < start || end > long(src->size()) || !target.m_def
        || target.m_columns.size() != m_columns.size())
        return -1;
    auto *dst = target.buffer(to);
    if (before < 1 || before > long(dst->size()) + 1)
        before = long(dst->size()) + 1;
    std::vector<RowId> ids;
    for (long r = start; r <= end; ++r) {
        const RowId from_id = (*src)[std::size_t(r - 1)];
        // Copied rows are new rows of the target, with every value set.
        std::vector<QVariant> values;
        for (int c = 0; c < int(m_columns.size()); ++c)
            values.push_back(cell(from_id, c));
        const RowId id = target.newRow();
        QVariant converted;
        for (int c = 0; c < int(values.size()); ++c)
            if (target.convertForColumn(c + 1, values[std::size_t(c)], &converted))
                target.storeCell(id, c, converted);
        target.m_status[id] = std::uint8_t(Status::NewModified);
        RowChange &change = target.m_changes[id];
        change.modified.assign(target.m_columns.size(), 1);
        ids.push_back(id);
    }
    dst->insert(dst->begin() + (before - 1), ids.begin(), ids.end());
    target.touch();
    return 1;
}

int DataStore::rowsMove(long start, long end, Buffer from, DataStore &target, long before, Buffer to)
{
    if (&target == this) {
        auto *src = buffer(from);
        if (start < 1 || end < start || end > long(src->size()))
            return -1;
        std::vector<RowId> ids(src->begin() + (start - 1), src->begin() + end);
        src->erase(src->begin() + (start - 1), src->begin() + end);
        auto *dst = buffer(to);
        if (before < 1 || before > long(dst->size()) + 1)
            before = long(dst->size()) + 1;
        dst->insert(dst->begin() + (before - 1), ids.begin(), ids.end());
        if (m_current >= int(m_primary.size()))
            m_current = int(m_primary.size()) - 1;
        touch();
        return 1;
    }
    if (rowsCopy(start, end, from, target, before, to) != 1)
        return -1;
    return rowsDiscard(start, end, from);
}

int DataStore::rowsDiscard(long start, long end, Buffer b)
{
    auto *buf = buffer(b);
    if (start < 1 || end < start || end > long(buf->size()))
        return -1;
    buf->erase(buf->begin() + (start - 1), buf->begin() + end);
    if (m_current >= int(m_primary.size()))
        m_current = int(m_primary.size()) - 1;
    touch();
    return 1;
}

int DataStore::acceptText() { return acceptTextHook ? acceptTextHook() : 1; }

// ---------------------------------------------------------------------------------------------
// Retrieve and update

int DataStore::setTransaction(db::Transaction *tr)
{
    m_tr = tr;
    for (auto &[name, child] : m_children)
        child->setTransaction(tr);
    if (m_crossSource)
        m_crossSource->setTransaction(tr);
    return 1;
}

std::function<void(const DbError &)> &DataStore::defaultErrorReporter()
{
    static std::function<void(const DbError &)> reporter;
    return reporter;
}

int DataStore::reportDbError(const DbError &e)
{
    m_lastDbError = e;
    m_lastError = e.text;
    const int handled = dbErrorHandler ? dbErrorHandler(e) : 0;
    if (!handled) {
        if (errorReporter)
            errorReporter(e);
        else if (defaultErrorReporter())
            defaultErrorReporter()(e);
    }
    return handled;
}

// Replaces each :name of the select by a parameter marker and collects the values in order.
static bool bindArguments(const ViewDef &def, const QVariantList &args, QString *sql, QVariantList *params,
                          QString *error)
{
    const QString in = def.select();
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char(':') && i + 1 < in.size() && (in.at(i + 1).isLetter() || in.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < in.size() && (in.at(j).isLetterOrNumber() || in.at(j) == QLatin1Char('_')))
                ++j;
            const QString name = in.mid(i + 1, j - i - 1).toLower();
            int k = -1;
            for (int a = 0; a < def.arguments.size(); ++a)
                if (def.arguments[a].name == name)
                    k = a;
            if (k < 0) {
                *error = QStringLiteral("retrieval argument :%1 is not declared").arg(name);
                return false;
            }
            QVariant v = k < args.size() ? args[k] : QVariant();
            const QString type = def.arguments[k].type;
            if ((type == QLatin1String("date") || type == QLatin1String("datetime")) && v.typeId() == QMetaType::QString)
                v = parseDateTimeText(v.toString());
            if (type == QLatin1String("date") && v.typeId() == QMetaType::QDateTime)
                v = v.toDateTime().date();
            params->append(v);
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    *sql = out;
    return true;
}

long DataStore::retrieve(const QVariantList &arguments)
{
    if (!m_def)
        return -1;
    if (m_def->layout() == QLatin1String("crosstab"))
        return buildCrosstab(arguments);
    if (!m_tr || !m_tr->isConnected()) {
        reportDbError({-1, QStringLiteral("Transaction not connected"), {}, Buffer::Primary, 0});
        return -1;
    }
    QString sql, why;
    QVariantList params;
    if (!bindArguments(*m_def, arguments, &sql, &params, &why)) {
        reportDbError({-1, why, m_def->select(), Buffer::Primary, 0});
        return -1;
    }
    clearRows();
    db::Cursor cursor = m_tr->select(sql, params);
    if (!cursor.isValid()) {
        reportDbError({m_tr->SQLCode, m_tr->SQLErrText, sql, Buffer::Primary, 0});
        return -1;
    }
    const int ncols = int(std::min<qsizetype>(cursor.columns().size(), qsizetype(m_columns.size())));
    // How each column is read: texts and numbers straight from the cursor's block into the
    // column arrays, anything else through the general conversion.
    enum Way { AsText, AsNumber, AsTicks, Converted };
    std::vector<Way> ways(std::size_t(ncols), Converted);
    if (cursor.isBlock()) {
        for (int c = 0; c < ncols; ++c) {
            const auto t = cursor.columns()[c].type;
            const Column &col = m_columns[std::size_t(c)];
            if (col.kind == Column::Text && t == db::ColumnType::Text)
                ways[std::size_t(c)] = AsText;
            else if (col.kind == Column::Num && col.type != ColType::Long
                     && (t == db::ColumnType::Real || t == db::ColumnType::Integer))
                ways[std::size_t(c)] = AsNumber;
            else if ((col.type == ColType::Date || col.type == ColType::DateTime)
                     && (t == db::ColumnType::DateTime || t == db::ColumnType::Date))
                ways[std::size_t(c)] = AsTicks;
        }
    }
    QVariant converted;
    while (cursor.next()) {
        const RowId id = newRow();
        // A cursor may fall back from blocks to single rows on the way (an overlong text).
        const bool block = cursor.isBlock();
        for (int c = 0; c < ncols; ++c) {
            Column &col = m_columns[std::size_t(c)];
            switch (block ? ways[std::size_t(c)] : Converted) {
            case AsText:
                if (cursor.isNull(c)) {
                    col.valid[id] = 0;
                } else {
                    col.valid[id] = 1;
                    col.setText(id, cursor.text(c));
                }
                break;
            case AsNumber: {
                double d = 0;
                col.valid[id] = cursor.real(c, &d) ? 1 : 0;
                col.num[id] = d;
                break;
            }
            case AsTicks: {
                QDate day;
                int ms = 0;
                col.valid[id] = cursor.dateTime(c, &day, &ms) && day.isValid() ? 1 : 0;
                col.ticks[id] = col.type == ColType::Date ? day.toJulianDay() : day.toJulianDay() * msPerDay + ms;
                break;
            }
            case Converted: {
                const QVariant v = cursor.value(c);
                if (!v.isValid())
                    col.valid[id] = 0;
                else if (convertForColumn(c + 1, v, &converted))
                    storeCell(id, c, converted);
                break;
            }
            }
        }
        m_primary.push_back(id);
    }
    if (m_tr->SQLCode == db::Failure) {
        reportDbError({m_tr->SQLCode, m_tr->SQLErrText, sql, Buffer::Primary, 0});
        clearRows();
        return -1;
    }
    m_current = m_primary.empty() ? -1 : 0;
    if (!m_sortText.isEmpty())
        sort();
    if (!m_filterText.isEmpty())
        filter();
    // Drop-down lists without arguments follow their parent's retrieval.
    for (auto &[name, child] : m_children)
        if (child->m_tr && child->rowCount() == 0 && child->m_def->arguments.isEmpty())
            child->retrieve();
    touch();
    return long(m_primary.size());
}

int DataStore::update(bool accept, bool resetFlags)
{
    if (!m_def)
        return -1;
    if (accept && acceptText() != 1)
        return -1;
    const QString table = m_def->updateTable();
    if (table.isEmpty()) {
        m_lastError = QStringLiteral("The data view has no update table");
        return -1;
    }
    if (!m_tr || !m_tr->isConnected()) {
        reportDbError({-1, QStringLiteral("Transaction not connected"), {}, Buffer::Primary, 0});
        return -1;
    }
    QList<int> keys, updatable;
    for (int c = 0; c < m_def->columns.size(); ++c) {
        if (m_def->columns[c].attrs.flag(QStringLiteral("key")))
            keys << c;
        if (m_def->columns[c].attrs.flag(QStringLiteral("update")))
            updatable << c;
    }
    if (keys.isEmpty()) {
        m_lastError = QStringLiteral("The data view has no key columns");
        return -1;
    }
    auto originalOf = [&](RowId id, int c) {
        const auto it = m_changes.find(id);
        return it != m_changes.end() && !it->second.original.empty() ? it->second.original[std::size_t(c)] : cell(id, c);
    };
    auto whereKeys = [&](RowId id, QVariantList &params) {
        QStringList terms;
        for (int k : keys) {
            const QVariant v = originalOf(id, k);
            if (!v.isValid() || v.isNull()) {
                terms << dbColumn(m_def->columns[k]) + QStringLiteral(" is null");
            } else {
                terms << dbColumn(m_def->columns[k]) + QStringLiteral(" = ?");
                params << v;
            }
        }
        return terms.join(QStringLiteral(" and "));
    };
    auto run = [&](const QString &sql, const QVariantList &params, Buffer b, long row, bool mustTouch) {
        if (m_tr->execute(sql, params) != 0) {
            reportDbError({m_tr->SQLCode, m_tr->SQLErrText, sql, b, row});
            return false;
        }
        if (mustTouch && m_tr->SQLNRows == 0) {
            reportDbError({-2, QStringLiteral("Row changed between retrieve and update."), sql, b, row});
            return false;
        }
        return true;
    };
    // Deletions first, so that a key freed by a deleted row can be taken by a new one.
    for (std::size_t i = 0; i < m_deleted.size(); ++i) {
        QVariantList params;
        const QString sql = QStringLiteral("delete from %1 where %2").arg(table, whereKeys(m_deleted[i], params));
        if (!run(sql, params, Buffer::Delete, long(i + 1), true))
            return -1;
    }
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        const auto &buf = *buffer(b);
        for (std::size_t i = 0; i < buf.size(); ++i) {
            const RowId id = buf[i];
            const auto status = Status(m_status[id]);
            QVariantList params;
            QString sql;
            if (status == Status::NewModified) {
                QStringList cols, marks;
                for (int c : updatable) {
                    const QVariant v = cell(id, c);
                    if (!v.isValid() || v.isNull())
                        continue;  // leave it to the column's default
                    cols << dbColumn(m_def->columns[c]);
                    marks << QStringLiteral("?");
                    params << v;
                }
                if (cols.isEmpty())
                    continue;
                sql = QStringLiteral("insert into %1 (%2) values (%3)").arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
                if (!run(sql, params, b, long(i + 1), false))
                    return -1;
            } else if (status == Status::DataModified) {
                const auto it = m_changes.find(id);
                QStringList sets;
                for (int c : updatable) {
                    if (it == m_changes.end() || !it->second.modified[std::size_t(c)])
                        continue;
                    sets << dbColumn(m_def->columns[c]) + QStringLiteral(" = ?");
                    params << cell(id, c);
                }
                if (sets.isEmpty())
                    continue;
                sql = QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), whereKeys(id, params));
                if (!run(sql, params, b, long(i + 1), true))
                    return -1;
            }
        }
    }
    if (resetFlags)
        resetUpdate();
    return 1;
}

int DataStore::resetUpdate()
{
    m_deleted.clear();
    m_changes.clear();
    for (const auto *buf : {&m_primary, &m_filter})
        for (RowId id : *buf)
            m_status[id] = std::uint8_t(Status::NotModified);
    touch();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Expressions, find, filter, sort

std::shared_ptr<const Expression> DataStore::compiled(const QString &text, QString *error) const
{
    if (auto it = m_expressions.find(text); it != m_expressions.end())
        return *it;
    QString why;
    auto e = std::make_shared<const Expression>(Expression::parse(text, &why));
    if (!e->isValid()) {
        if (error)
            *error = why;
        return nullptr;
    }
    m_expressions.insert(text, e);
    return e;
}

QVariant DataStore::evaluate(const QString &expression, long row) const
{
    const auto e = compiled(expression);
    if (!e || row < 1 || row > long(m_primary.size()))
        return {};
    return e->evaluate(*this, int(row - 1));
}

long DataStore::find(const QString &expression, long start, long end) const
{
    QString why;
    const auto e = compiled(expression, &why);
    if (!e)
        return -1;
    const long n = long(m_primary.size());
    if (n == 0)
        return 0;
    start = std::clamp(start, 1L, n);
    end = std::clamp(end, 1L, n);
    const long step = end >= start ? 1 : -1;
    for (long r = start;; r += step) {
        if (e->evaluateBool(*this, int(r - 1)))
            return r;
        if (r == end)
            break;
    }
    return 0;
}

int DataStore::setFilter(const QString &expression)
{
    if (!expression.trimmed().isEmpty() && !compiled(expression))
        return -1;
    m_filterText = expression;
    return 1;
}

int DataStore::filter()
{
    // Every row, shown or filtered, is judged again; order is kept.
    std::vector<RowId> all = m_primary;
    all.insert(all.end(), m_filter.begin(), m_filter.end());
    if (m_filterText.trimmed().isEmpty()) {
        m_primary = all;
        m_filter.clear();
    } else {
        const auto e = compiled(m_filterText);
        if (!e)
            return -1;
        m_primary = all;
        ++m_generation;
        std::vector<std::uint8_t> keep(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            keep[i] = e->evaluateBool(*this, int(i)) ? 1 : 0;
        m_primary.clear();
        m_filter.clear();
        for (std::size_t i = 0; i < all.size(); ++i)
            (keep[i] ? m_primary : m_filter).push_back(all[i]);
    }
    m_current = m_primary.empty() ? -1 : std::min(std::max(m_current, 0), int(m_primary.size()) - 1);
    touch();
    return 1;
}

int DataStore::setSort(const QString &sortText)
{
    // "col A, col2 D": every term must name a column.
    for (const QString &term : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = term.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.size() > 2 || column(parts[0]) == 0)
            return -1;
        if (parts.size() == 2 && parts[1].compare(QLatin1String("A"), Qt::CaseInsensitive) != 0
            && parts[1].compare(QLatin1String("D"), Qt::CaseInsensitive) != 0)
            return -1;
    }
    m_sortText = sortText;
    return 1;
}

int DataStore::sort()
{
    std::vector<std::pair<int, bool>> keys;  // 0-based column, descending
    for (const QString &term : m_sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = term.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int c = parts.isEmpty() ? 0 : column(parts[0]);
        if (c == 0)
            return -1;
        keys.push_back({c - 1, parts.size() == 2 && parts[1].compare(QLatin1String("D"), Qt::CaseInsensitive) == 0});
    }
    if (keys.empty())
        return 1;
    const RowId current = m_current >= 0 ? m_primary[std::size_t(m_current)] : 0;
    std::stable_sort(m_primary.begin(), m_primary.end(), [&](RowId a, RowId b) {
        for (const auto &[c, desc] : keys) {
            const int r = compareValues(cell(a, c), cell(b, c));
            if (r != 0)
                return desc ? r > 0 : r < 0;
        }
        return false;
    });
    if (m_current >= 0)
        m_current = int(std::find(m_primary.begin(), m_primary.end(), current) - m_primary.begin());
    touch();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// EvalContext

int DataStore::columnIndex(const QString &name) const { return column(name) - 1; }

int DataStore::columnCount() const { return int(m_columns.size()); }

QVariant DataStore::value(int row, int col) const
{
    if (row < 0 || row >= int(m_primary.size()) || col < 0 || col >= int(m_columns.size()))
        return {};
    return cell(m_primary[std::size_t(row)], col);
}

QString DataStore::computedExpression(const QString &name) const
{
    if (!m_def)
        return {};
    const int i = m_def->objectIndex(name);
    if (i < 0 || m_def->objects[i].kind != QLatin1String("compute"))
        return {};
    return m_def->objects[i].attrs.get(QStringLiteral("expression"));
}

std::pair<int, int> DataStore::groupRange(int level, int row) const
{
    const int n = int(m_primary.size());
    if (!m_def || level <= 0 || m_def->groups.isEmpty() || n == 0)
        return {0, n - 1};
    if (m_groupGeneration != m_generation) {
        m_groupStarts.assign(std::size_t(m_def->groups.size()), {});
        for (int g = 0; g < m_def->groups.size(); ++g) {
            // A group of level L breaks where any column of levels 1..L changes.
            QList<int> cols;
            for (int h = 0; h <= g; ++h)
                for (const QString &c : m_def->groups[h].columns)
                    cols << column(c) - 1;
            auto &starts = m_groupStarts[std::size_t(g)];
            for (int r = 0; r < n; ++r) {
                bool brk = r == 0;
                for (int c : cols)
                    if (!brk && compareValues(value(r, c), value(r - 1, c)) != 0)
                        brk = true;
                if (brk)
                    starts.push_back(r);
            }
        }
        m_groupGeneration = m_generation;
    }
    const auto &starts = m_groupStarts[std::size_t(std::min<int>(level, int(m_groupStarts.size())) - 1)];
    auto it = std::upper_bound(starts.begin(), starts.end(), row);
    const int first = *(it - 1);
    const int last = it == starts.end() ? n - 1 : *it - 1;
    return {first, last};
}

bool DataStore::numericColumn(int col, const double **values, const std::uint8_t **valid) const
{
    if (col < 0 || col >= int(m_columns.size()) || m_columns[std::size_t(col)].kind != Column::Num)
        return false;
    if (m_numericGeneration != m_generation) {
        m_numericCache.assign(m_columns.size(), {});
        m_validCache.assign(m_columns.size(), {});
        m_numericGeneration = m_generation;
    }
    auto &vals = m_numericCache[std::size_t(col)];
    auto &ok = m_validCache[std::size_t(col)];
    if (vals.size() != m_primary.size() || (m_primary.empty() && vals.empty() && ok.empty())) {
        const Column &c = m_columns[std::size_t(col)];
        vals.resize(m_primary.size());
        ok.resize(m_primary.size());
        for (std::size_t i = 0; i < m_primary.size(); ++i) {
            vals[i] = c.num[m_primary[i]];
            ok[i] = c.valid[m_primary[i]];
        }
    }
    *values = vals.data();
    *valid = ok.data();
    return true;
}

bool DataStore::callFunction(const QString &name, const QVariantList &args, int row, QVariant &result) const
{
    Q_UNUSED(name);
    Q_UNUSED(args);
    Q_UNUSED(row);
    Q_UNUSED(result);
    return false;
}

std::size_t DataStore::memoryBytes() const
{
    std::size_t bytes = m_status.capacity() + (m_primary.capacity() + m_filter.capacity() + m_deleted.capacity()) * sizeof(RowId);
    for (const Column &c : m_columns)
        bytes += c.num.capacity() * sizeof(double) + c.ticks.capacity() * sizeof(qint64)
                 + (c.off.capacity() + c.len.capacity()) * sizeof(std::uint32_t)
                 + c.arena.capacity() * sizeof(char16_t) + c.valid.capacity();
    for (const auto &[id, ch] : m_changes)
        bytes += sizeof(ch) + ch.modified.capacity() + ch.original.capacity() * sizeof(QVariant);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Text and XML

QString DataStore::toText(bool headers) const
{
    QString out;
    auto clean = [](QString s) {
        // A tab or line break inside a value would break the row apart.
        s.replace(QLatin1Char('\t'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    };
    if (headers) {
        QStringList names;
        for (int c = 1; c <= columnTotal(); ++c)
            names << columnName(c);
        out += names.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    for (RowId id : m_primary) {
        QStringList values;
        for (int c = 0; c < int(m_columns.size()); ++c)
            values << clean(generalText(cell(id, c)));
        out += values.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return out;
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
    for (const auto &row : rows) {
        const RowId id = newRow();
        m_status[id] = std::uint8_t(Status::NewModified);
        for (int c = 0; c < row.size(); ++c)
            storeCell(id, c, row[c]);
        m_primary.push_back(id);
    }
    if (m_current < 0 && !m_primary.empty())
        m_current = 0;
    touch();
    return long(rows.size());
}

// ---------------------------------------------------------------------------------------------
// Crosstab: the source rows are retrieved into a store of their own; this store's definition
// becomes the built one, with the row columns, one value column per distinct column value
// (named like the value column: je, je_1, je_2, ...), and the row total. The view's file places
// templates that are repeated: the value column's object and its header text (name + "_t"), the
// row total (a compute named grand_sum_<value>) with its header, and summary computes that use
// the value column (repeated for each value column with the name changed).

long DataStore::buildCrosstab(const QVariantList &arguments)
{
    if (!m_crossSource) {
        auto sourceDef = std::make_shared<ViewDef>(*m_crossTemplate);
        sourceDef->attrs.set(QStringLiteral("layout"), QStringLiteral("grid"));
        sourceDef->attrs.remove(QStringLiteral("sort"));
        sourceDef->attrs.remove(QStringLiteral("filter"));
        m_crossSource = std::make_unique<DataStore>();
        m_crossSource->setDefinition(sourceDef);
        m_crossSource->dbErrorHandler = [this](const DbError &e) { return reportDbError(e); };
    }
    m_crossSource->setTransaction(m_tr);
    // The source reports its own database errors through this store's handler.
    auto quiet = m_crossSource->dbErrorHandler;
    m_crossSource->dbErrorHandler = [this](const DbError &e) { m_lastDbError = e; m_lastError = e.text;
                                                               return dbErrorHandler ? dbErrorHandler(e) : 0; };
    const long got = m_crossSource->retrieve(arguments);
    m_crossSource->dbErrorHandler = quiet;
    if (got < 0)
        return -1;

    // The template carries any restyling done to this store since the view was set.
    const ViewDef &src = *m_crossTemplate;
    const QStringList rowCols = src.attrs.get(QStringLiteral("crosstab.rows")).toLower().split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QString colCol = src.attrs.get(QStringLiteral("crosstab.columns")).trimmed().toLower();
    const QString valCol = src.attrs.get(QStringLiteral("crosstab.values")).trimmed().toLower();
    QList<int> rowIdx;
    for (const QString &r : rowCols)
        rowIdx << src.columnIndex(r.trimmed());
    const int colIdx = src.columnIndex(colCol), valIdx = src.columnIndex(valCol);
    if (rowIdx.contains(-1) || colIdx < 0 || valIdx < 0) {
        m_lastError = QStringLiteral("The crosstab names columns the view does not have");
        return -1;
    }

    // Distinct column values, in ascending order.
    const int n = m_crossSource->rowCount();
    std::vector<QVariant> values;
    for (int r = 0; r < n; ++r) {
        const QVariant v = m_crossSource->value(r, colIdx);
        if (std::none_of(values.begin(), values.end(), [&](const QVariant &x) { return compareValues(x, v) == 0; }))
            values.push_back(v);
    }
    std::sort(values.begin(), values.end(), [](const QVariant &a, const QVariant &b) { return compareValues(a, b) < 0; });

    // The built definition.
    auto def = std::make_shared<ViewDef>();
    def->name = src.name;
    def->attrs = src.attrs;
    def->attrs.set(QStringLiteral("layout"), QStringLiteral("crosstab"));
    def->arguments = src.arguments;
    def->bands = src.bands;
    def->groups.clear();
    auto objectOf = [&](const QString &name) -> const ObjectDef * {
        const int i = src.objectIndex(name);
        return i >= 0 ? &src.objects[i] : nullptr;
    };
    auto addColumn = [&](const QString &name, ColType type, int length, const Attributes &attrs,
                         const ObjectDef *tmpl, int x) {
        ColumnDef c;
        c.name = name;
        c.type = type;
        c.length = length;
        c.attrs = attrs;
        c.attrs.set(QStringLiteral("type"), colTypeText(type, length));
        c.attrs.remove(QStringLiteral("key"));
        c.attrs.remove(QStringLiteral("update"));
        def->columns.append(c);
        if (tmpl) {
            ObjectDef o = *tmpl;
            o.kind = QStringLiteral("column");
            o.name = name;
            o.column = int(def->columns.size() - 1);
            o.attrs.remove(QStringLiteral("expression"));
            if (x >= 0)
                o.attrs.set(QStringLiteral("x"), QString::number(x));
            def->columns.last().field = int(def->objects.size());
            def->objects.append(o);
        }
    };
    auto addObject = [&](const ObjectDef &tmpl, const QString &name, int x, const QString &text = QString(),
                         const QString &expression = QString()) {
        ObjectDef o = tmpl;
        o.name = name;
        if (x >= 0)
            o.attrs.set(QStringLiteral("x"), QString::number(x));
        if (!text.isNull())
            o.attrs.set(QStringLiteral("text"), text);
        if (!expression.isNull())
            o.attrs.set(QStringLiteral("expression"), expression);
        o.column = -1;
        def->objects.append(o);
    };
    for (int i : rowIdx) {
        const ColumnDef &c = src.columns[i];
        addColumn(c.name, c.type, c.length, c.attrs, c.field >= 0 ? &src.objects[c.field] : nullptr, -1);
    }
    const ColumnDef &vc = src.columns[valIdx];
    const ObjectDef *cellTmpl = vc.field >= 0 ? &src.objects[vc.field] : nullptr;
    const int x0 = cellTmpl ? cellTmpl->attrs.integer(QStringLiteral("x")) : 0;
    const int w = cellTmpl ? cellTmpl->attrs.integer(QStringLiteral("width")) : 0;
    const QString totalName = QStringLiteral("grand_sum_") + valCol;
    QStringList valueNames;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const QString name = k == 0 ? valCol : valCol + QStringLiteral("_") + QString::number(k);
        valueNames << name;
        addColumn(name, ColType::Number, 0, vc.attrs, cellTmpl, x0 + int(k) * w);
    }
    const int xTotal = x0 + int(values.size()) * w;
    addColumn(totalName, ColType::Number, 0, vc.attrs, objectOf(totalName), xTotal);
    // Every other object of the file: the row columns' headers and texts stay; value templates repeat.
    for (const ObjectDef &o : src.objects) {
        if (o.kind == QLatin1String("column") || o.name == totalName)
            continue;
        if (o.name == valCol + QStringLiteral("_t")) {
            for (std::size_t k = 0; k < values.size(); ++k)
                addObject(o, valueNames[int(k)] + QStringLiteral("_t"), x0 + int(k) * w, generalText(values[k]));
            continue;
        }
        if (o.name == totalName + QStringLiteral("_t")) {
            addObject(o, o.name, xTotal);
            continue;
        }
        const QString expr = o.attrs.get(QStringLiteral("expression"));
        const QRegularExpression usesValue(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(valCol)));
        const QRegularExpression usesTotal(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(totalName)));
        if (o.kind == QLatin1String("compute") && expr.contains(usesTotal)) {
            addObject(o, o.name, xTotal);
        } else if (o.kind == QLatin1String("compute") && expr.contains(usesValue)) {
            for (std::size_t k = 0; k < values.size(); ++k) {
                QString e = expr;
                e.replace(usesValue, valueNames[int(k)]);
                addObject(o, k == 0 ? o.name : o.name + QStringLiteral("_") + QString::number(k),
                          x0 + int(k) * w, QString(), e);
            }
        } else {
            addObject(o, o.name, -1);
        }
    }

    // Rows: one per distinct combination of the row columns, in ascending order.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    auto cmpRows = [&](int a, int b) {
        for (int i : rowIdx) {
            const int r = compareValues(m_crossSource->value(a, i), m_crossSource->value(b, i));
            if (r != 0)
                return r;
        }
        return 0;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmpRows(a, b) < 0; });

    m_def = def;
    m_expressions.clear();
    clearRows();
    const int nRowCols = int(rowIdx.size());
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j < order.size() && cmpRows(order[i], order[j]) == 0)
            ++j;
        const RowId id = newRow();
        for (int c = 0; c < nRowCols; ++c)
            storeCell(id, c, m_crossSource->value(order[i], rowIdx[c]));
        std::vector<double> sums(values.size(), 0);
        std::vector<std::uint8_t> present(values.size(), 0);
        for (std::size_t r = i; r < j; ++r) {
            const QVariant cv = m_crossSource->value(order[r], colIdx);
            const QVariant vv = m_crossSource->value(order[r], valIdx);
            const auto k = std::size_t(std::find_if(values.begin(), values.end(), [&](const QVariant &x) {
                                           return compareValues(x, cv) == 0;
                                       }) - values.begin());
            if (vv.isValid() && !vv.isNull()) {
                sums[k] += vv.toDouble();
                present[k] = 1;
            }
        }
        double total = 0;
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (present[k]) {
                storeCell(id, nRowCols + int(k), sums[k]);
                total += sums[k];
            }
        }
        storeCell(id, nRowCols + int(values.size()), total);
        m_primary.push_back(id);
        i = j;
    }
    m_current = m_primary.empty() ? -1 : 0;
    touch();
    return long(m_primary.size());
}

// ---------------------------------------------------------------------------------------------
// Drop-down children

DataStore *DataStore::child(const QString &col)
{
    const int c = column(col);
    if (c == 0)
        return nullptr;
    const QString key = columnName(c);
    if (auto it = m_children.find(key); it != m_children.end())
        return it->second.get();
    const QString view = m_def->columns[c - 1].attrs.get(QStringLiteral("dddw.name"));
    if (view.isEmpty())
        return nullptr;
    auto store = std::make_unique<DataStore>();
    if (store->setDataObject(view) != 1) {
        m_lastError = store->lastError();
        return nullptr;
    }
    store->setTransaction(m_tr);
    DataStore *raw = store.get();
    m_children.emplace(key, std::move(store));
    return raw;
}

const DataStore *DataStore::loadedChild(const QString &col) const
{
    const int c = column(col);
    if (c == 0)
        return nullptr;
    const auto it = m_children.find(columnName(c));
    return it == m_children.end() ? nullptr : it->second.get();
}

} // namespace platform::dataview
