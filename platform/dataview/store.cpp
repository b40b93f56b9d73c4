// The store's core: its definition, the buffers and their rows, items and their status, the
// announcements to listeners, and find, filter and sort.
#include "platform/dataview/store_detail.h"

#include "platform/dataview/expression.h"
#include "platform/dataview/format.h"
#include "platform/dataview/values.h"

#include <algorithm>

namespace platform::dataview {

// ---------------------------------------------------------------------------------------------

DataStore::DataStore(QObject *parent) : QObject(parent) {}

DataStore::DataStore(const QString &viewName, QObject *parent) : QObject(parent) { setDataObject(viewName); }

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
    clearRows();
    announce(Change::Definition);
    announce(Change::Reset);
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

void DataStore::clearRows(bool keepRoom)
{
    bool same = keepRoom && m_def && m_columns.size() == std::size_t(m_def->columns.size());
    for (std::size_t i = 0; same && i < m_columns.size(); ++i)
        same = m_columns[i].type == m_def->columns[int(i)].type;
    if (same) {
        for (Column &c : m_columns)
            c.clear();
    } else {
        buildColumns();
    }
    m_changes.clear();
    if (keepRoom) {
        m_status.clear();
        m_primary.clear();
        m_filter.clear();
        m_deleted.clear();
    } else {
        // clear() would keep the room of every row read so far.
        std::vector<std::uint8_t>().swap(m_status);
        std::vector<RowId>().swap(m_primary);
        std::vector<RowId>().swap(m_filter);
        std::vector<RowId>().swap(m_deleted);
    }
    m_current = -1;
    ++m_generation;
    ++m_rowsGeneration;
}

void DataStore::announce(Change change, long first, long last)
{
    // What is cached from the rows (numbers laid out for expressions, group breaks) stays valid
    // when only the current row moves.
    if (change != Change::Current)
        ++m_generation;
    if (change != Change::Current && change != Change::Item && change != Change::Status)
        ++m_rowsGeneration;
    // A child's rows become the caller's as soon as the caller changes them.
    if (m_parent && !m_parentFilling && change != Change::Current && change != Change::Definition)
        m_callerRows = true;
    switch (change) {
    case Change::Reset: emit rowsReset(); break;
    case Change::Inserted: emit rowsInserted(first, last); break;
    case Change::Removed: emit rowsRemoved(first, last); break;
    case Change::Item: emit itemChanged(first, int(last)); break;
    case Change::Status: emit statusChanged(); break;
    case Change::Definition: emit definitionChanged(); break;
    case Change::Current: break;
    }
    const long row = getRow();
    if (change == Change::Current || row != m_announcedRow) {
        m_announcedRow = row;
        emit currentRowChanged(row);
    }
    emit changed();
}

void DataStore::addAcceptTextHook(QObject *owner, std::function<int()> hook)
{
    removeAcceptTextHooks(owner);
    if (!owner || !hook)
        return;
    m_acceptHooks.emplace_back(owner, std::move(hook));
    connect(owner, &QObject::destroyed, this, [this, owner] { removeAcceptTextHooks(owner); });
}

void DataStore::removeAcceptTextHooks(const QObject *owner)
{
    const auto gone = std::remove_if(m_acceptHooks.begin(), m_acceptHooks.end(),
                                     [owner](const auto &h) { return h.first == owner; });
    if (gone == m_acceptHooks.end())
        return;
    m_acceptHooks.erase(gone, m_acceptHooks.end());
    disconnect(owner, &QObject::destroyed, this, nullptr);
}

int DataStore::acceptText()
{
    // A hook may remove itself or another (a view closing on a refused value): ask a copy.
    const auto hooks = m_acceptHooks;
    int rc = 1;
    for (const auto &[owner, hook] : hooks)
        if (hook() != 1)
            rc = -1;
    return rc;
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
    return definitionColumn(n) + 1;
}

void DataStore::indexNames() const
{
    if (m_namesOf == m_def)
        return;
    m_namesOf = m_def;
    m_columnNames.clear();
    m_objectNames.clear();
    if (!m_def)
        return;
    // The first of two alike names wins, as a search from the front would find it.
    for (int i = 0; i < m_def->columns.size(); ++i) {
        if (const QString key = m_def->columns[i].name.toCaseFolded(); !m_columnNames.contains(key))
            m_columnNames.insert(key, i);
    }
    for (int i = 0; i < m_def->objects.size(); ++i) {
        if (const QString key = m_def->objects[i].name.toCaseFolded(); !m_objectNames.contains(key))
            m_objectNames.insert(key, i);
    }
}

int DataStore::definitionColumn(const QString &name) const
{
    indexNames();
    return m_columnNames.value(name.toCaseFolded(), -1);
}

int DataStore::definitionObject(const QString &name) const
{
    indexNames();
    return m_objectNames.value(name.toCaseFolded(), -1);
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
    const bool retrieved = status == Status::NotModified || status == Status::DataModified;
    // The first change of a retrieved row remembers the row as it was.
    std::vector<QVariant> original;
    if (const auto it = m_changes.find(id); retrieved && (it == m_changes.end() || it->second.original.empty())) {
        original.reserve(m_columns.size());
        for (int c = 0; c < int(m_columns.size()); ++c)
            original.push_back(cell(id, c));
    }
    if (!storeCell(id, col - 1, converted)) {
        m_lastError = QStringLiteral("setItem: row %1, column %2: the column's texts are at their limit").arg(row).arg(col);
        return -1;
    }
    RowChange &change = m_changes[id];
    if (change.modified.empty())
        change.modified.assign(m_columns.size(), 0);
    if (!original.empty())
        change.original = std::move(original);
    m_status[id] = std::uint8_t(retrieved ? Status::DataModified : Status::NewModified);
    change.modified[std::size_t(col - 1)] = 1;
    announce(Change::Item, row, col);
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
    announce(Change::Status);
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

bool DataStore::applyInitialValues(RowId id)
{
    for (int c = 0; c < m_def->columns.size(); ++c) {
        const Attributes &a = m_def->columns[c].attrs;
        if (!a.has(QStringLiteral("initial")))
            continue;
        const QString text = a.get(QStringLiteral("initial"));
        QVariant v;
        if (text.compare(QLatin1String("today"), Qt::CaseInsensitive) == 0 && m_columns[std::size_t(c)].kind == Column::Ticks)
            v = QDateTime(QDate::currentDate(), QTime(0, 0));
        else if (!convertForColumn(c + 1, text, &v))
            continue;
        if (v.isValid() && !storeCell(id, c, v))
            return false;
    }
    return true;
}

void DataStore::dropRows(RowId first)
{
    m_changes.erase(m_changes.lower_bound(first), m_changes.end());
    growRows(first);
}

long DataStore::insertRow(long before)
{
    if (!m_def || before < 0 || before > long(m_primary.size()) + 1) {
        m_lastError = QStringLiteral("insertRow: no row %1").arg(before);
        return -1;
    }
    const RowId id = newRow();
    m_status[id] = std::uint8_t(Status::New);
    if (!applyInitialValues(id)) {
        dropRows(id);
        m_lastError = QStringLiteral("insertRow: an initial text finds no room in its column");
        return -1;
    }
    const std::size_t at = before == 0 ? m_primary.size() : std::size_t(before - 1);
    m_primary.insert(m_primary.begin() + qsizetype(at), id);
    if (m_current >= int(at))
        ++m_current;
    announce(Change::Inserted, long(at + 1), long(at + 1));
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
    // The current row stays the same row when one before it goes.
    if (m_current > row - 1 || m_current >= int(m_primary.size()))
        --m_current;
    announce(Change::Removed, row, row);
    return 1;
}

int DataStore::reset()
{
    if (!m_def)
        return -1;
    clearRows();
    announce(Change::Reset);
    return 1;
}

int DataStore::setRow(long row)
{
    if (row < 1 || row > long(m_primary.size()))
        return -1;
    m_current = int(row - 1);
    announce(Change::Current);
    return 1;
}

bool DataStore::adoptRow(const DataStore &source, RowId from, bool keepStatus, RowId *id)
{
    *id = newRow();
    QVariant converted;
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (convertForColumn(c + 1, source.cell(from, c), &converted) && !storeCell(*id, c, converted))
            return false;
    if (!keepStatus) {
        // A copy is a new row with every value set.
        m_status[*id] = std::uint8_t(Status::NewModified);
        m_changes[*id].modified.assign(m_columns.size(), 1);
        return true;
    }
    m_status[*id] = source.m_status[from];
    if (const auto it = source.m_changes.find(from); it != source.m_changes.end())
        m_changes[*id] = it->second;
    return true;
}

void DataStore::insertIds(Buffer to, long before, const std::vector<RowId> &ids)
{
    auto *dst = buffer(to);
    if (before < 1 || before > long(dst->size()) + 1)
        before = long(dst->size()) + 1;
    dst->insert(dst->begin() + (before - 1), ids.begin(), ids.end());
    if (to != Buffer::Primary) {
        announce(Change::Status);
        return;
    }
    if (m_current >= before - 1)
        m_current += int(ids.size());
    announce(Change::Inserted, before, before + long(ids.size()) - 1);
}

int DataStore::rowsCopy(long start, long end, Buffer from, DataStore &target, long before, Buffer to)
{
    const auto *src = buffer(from);
    if (start < 1 || end < start || end > long(src->size()) || !target.m_def
        || target.m_columns.size() != m_columns.size())
        return -1;
    // All or none: the rows adopted before one that did not fit are taken back.
    const RowId first = RowId(target.m_status.size());
    std::vector<RowId> ids(std::size_t(end - start + 1));
    for (long r = start; r <= end; ++r) {
        if (!target.adoptRow(*this, (*src)[std::size_t(r - 1)], false, &ids[std::size_t(r - start)])) {
            target.dropRows(first);
            return -1;
        }
    }
    target.insertIds(to, before, ids);
    return 1;
}

int DataStore::rowsMove(long start, long end, Buffer from, DataStore &target, long before, Buffer to)
{
    auto *src = buffer(from);
    if (start < 1 || end < start || end > long(src->size()))
        return -1;
    std::vector<RowId> ids(src->begin() + (start - 1), src->begin() + end);
    if (&target != this) {
        if (!target.m_def || target.m_columns.size() != m_columns.size())
            return -1;
        const RowId first = RowId(target.m_status.size());
        for (RowId &id : ids) {
            if (!target.adoptRow(*this, id, true, &id)) {
                target.dropRows(first);
                return -1;
            }
        }
    }
    rowsDiscard(start, end, from);
    target.insertIds(to, before, ids);
    return 1;
}

int DataStore::rowsDiscard(long start, long end, Buffer b)
{
    auto *buf = buffer(b);
    if (start < 1 || end < start || end > long(buf->size()))
        return -1;
    buf->erase(buf->begin() + (start - 1), buf->begin() + end);
    if (b != Buffer::Primary) {
        announce(Change::Status);
        return 1;
    }
    if (m_current >= end)
        m_current -= int(end - start + 1);
    else if (m_current >= start - 1)
        m_current = std::min(int(start - 1), int(m_primary.size()) - 1);
    announce(Change::Removed, start, end);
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

QVariant DataStore::keptResult(const QString &key) const
{
    const std::pair<std::uint64_t, const ViewDef *> now{m_generation, m_def.get()};
    if (m_keptFor != now) {
        m_kept.clear();
        m_keptFor = now;
    }
    return m_kept.value(key);
}

void DataStore::keepResult(const QString &key, const QVariant &value) const
{
    keptResult(key);  // drops what older rows gave
    m_kept.insert(key, value);
}

void DataStore::prepareAggregates(BandKind band) const
{
    if (!m_def || m_primary.empty())
        return;
    const std::size_t slot = std::size_t(band);
    if (m_aggregatesPrepared.size() <= slot)
        m_aggregatesPrepared.resize(slot + 1, {0, nullptr});
    const std::pair<std::uint64_t, const ViewDef *> now{m_generation, m_def.get()};
    if (m_aggregatesPrepared[slot] == now)
        return;
    m_aggregatesPrepared[slot] = now;
    std::vector<std::shared_ptr<const Expression>> held;
    std::vector<const Expression *> fields;
    for (const ObjectDef &o : m_def->objects) {
        if (o.type() != ObjectKind::Compute || o.band() != band)
            continue;
        if (auto e = compiled(o.attrs.get(QStringLiteral("expression")))) {
            fields.push_back(e.get());
            held.push_back(std::move(e));
        }
    }
    Expression::prepareAggregates(*this, fields);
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

// The filter and the sort in force live in the definition's attributes, whoever set them last:
// setFilter / setSort or modify("DataWindow.Filter=...") and describe read and write the same.
QString DataStore::filterText() const { return m_def ? m_def->attrs.get(QStringLiteral("filter")) : QString(); }

QString DataStore::sortText() const { return m_def ? m_def->attrs.get(QStringLiteral("sort")) : QString(); }

bool DataStore::validFilter(const QString &expression) const
{
    return expression.trimmed().isEmpty() || compiled(expression);
}

bool DataStore::validSort(const QString &sortText) const
{
    // "col A, col2 D": every term must name a column.
    for (const QString &term : sortText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = term.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.size() > 2 || column(parts[0]) == 0)
            return false;
        if (parts.size() == 2 && parts[1].compare(QLatin1String("A"), Qt::CaseInsensitive) != 0
            && parts[1].compare(QLatin1String("D"), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

int DataStore::setFilter(const QString &expression)
{
    if (!m_def || !validFilter(expression))
        return -1;
    if (filterText() != expression || !m_def->attrs.has(QStringLiteral("filter")))
        editableDefinition()->attrs.set(QStringLiteral("filter"), expression);
    return 1;
}

int DataStore::filter()
{
    // Every row, shown or filtered, is judged again; order is kept.
    std::vector<RowId> all = m_primary;
    all.insert(all.end(), m_filter.begin(), m_filter.end());
    const QString text = filterText();
    if (text.trimmed().isEmpty()) {
        m_primary = all;
        m_filter.clear();
    } else {
        const auto e = compiled(text);
        if (!e)
            return -1;
        m_primary = all;
        ++m_generation;
        ++m_rowsGeneration;
        std::vector<std::uint8_t> keep(all.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            keep[i] = e->evaluateBool(*this, int(i)) ? 1 : 0;
        m_primary.clear();
        m_filter.clear();
        for (std::size_t i = 0; i < all.size(); ++i)
            (keep[i] ? m_primary : m_filter).push_back(all[i]);
    }
    m_current = m_primary.empty() ? -1 : std::min(std::max(m_current, 0), int(m_primary.size()) - 1);
    announce(Change::Reset);
    return 1;
}

int DataStore::setSort(const QString &text)
{
    if (!m_def || !validSort(text))
        return -1;
    if (sortText() != text || !m_def->attrs.has(QStringLiteral("sort")))
        editableDefinition()->attrs.set(QStringLiteral("sort"), text);
    return 1;
}

int DataStore::sort()
{
    std::vector<std::pair<int, bool>> keys;  // 0-based column, descending
    for (const QString &term : sortText().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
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
            const int r = compareCells(a, b, c);
            if (r != 0)
                return desc ? r > 0 : r < 0;
        }
        return false;
    });
    if (m_current >= 0)
        m_current = int(std::find(m_primary.begin(), m_primary.end(), current) - m_primary.begin());
    announce(Change::Reset);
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
    const int i = definitionObject(name);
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
                    if (!brk && c >= 0 && compareCells(m_primary[std::size_t(r)], m_primary[std::size_t(r - 1)], c) != 0)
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
    refreshColumnCaches();
    if (m_primaryInOrder) {
        // The shown rows are the row ids in order (a retrieval not sorted or filtered since):
        // the column arrays are the values as the rows stand, nothing to gather.
        *values = m_columns[std::size_t(col)].num.data();
        *valid = m_columns[std::size_t(col)].valid.data();
        return true;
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
        m_validFilled[std::size_t(col)] = 1;
    }
    *values = vals.data();
    *valid = ok.data();
    return true;
}

void DataStore::refreshColumnCaches() const
{
    if (m_numericGeneration == m_generation)
        return;
    m_numericCache.assign(m_columns.size(), {});
    m_validCache.assign(m_columns.size(), {});
    m_validFilled.assign(m_columns.size(), 0);
    m_numericGeneration = m_generation;
    const std::tuple<std::uint64_t, const RowId *, std::size_t> rows{m_rowsGeneration, m_primary.data(), m_primary.size()};
    if (m_orderLookedAt == rows)
        return;
    m_orderLookedAt = rows;
    // Block by block without a branch per row, so that the check runs as a vector loop.
    m_primaryInOrder = true;
    const std::size_t n = m_primary.size();
    for (std::size_t start = 0; start < n && m_primaryInOrder; start += 4096) {
        const std::size_t end = std::min(n, start + 4096);
        RowId apart = 0;
        for (std::size_t i = start; i < end; ++i)
            apart |= m_primary[i] ^ RowId(i);
        m_primaryInOrder = apart == 0;
    }
}

bool DataStore::validColumn(int col, const std::uint8_t **valid) const
{
    if (col < 0 || col >= int(m_columns.size()))
        return false;
    refreshColumnCaches();
    if (m_primaryInOrder) {
        *valid = m_columns[std::size_t(col)].valid.data();
        return true;
    }
    auto &ok = m_validCache[std::size_t(col)];
    if (!m_validFilled[std::size_t(col)]) {
        const Column &c = m_columns[std::size_t(col)];
        ok.resize(m_primary.size());
        for (std::size_t i = 0; i < m_primary.size(); ++i)
            ok[i] = c.valid[m_primary[i]];
        m_validFilled[std::size_t(col)] = 1;
    }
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

} // namespace platform::dataview
