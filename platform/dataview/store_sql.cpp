// Retrieval through the transaction and the update, built as a plan of statements from the
// buffers and then sent.
#include "platform/dataview/store_detail.h"

#include "platform/dataview/expression.h"
#include "platform/db/transaction.h"

#include <algorithm>

namespace platform::dataview {

using namespace storedetail;

namespace {

const QString kNotConnected = QStringLiteral("未连接数据库");

// The database name of a column without its table: "sfsj.xlh" -> "xlh".
QString dbColumn(const ColumnDef &c)
{
    const QString db = c.attrs.get(QStringLiteral("dbname"), c.name);
    return db.section(QLatin1Char('.'), -1).trimmed();
}

} // namespace

int DataStore::setTransaction(db::Transaction *tr)
{
    m_tr = tr;
    for (auto &[name, child] : m_children) {
        child->setTransaction(tr);
        fillChild(*child, false);
    }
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
                *error = QStringLiteral("检索参数 :%1 没有声明").arg(name);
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

bool DataStore::retrieveStatement(const QVariantList &arguments, QString *sql, QVariantList *params) const
{
    const ViewDef *def = m_crossTemplate ? m_crossTemplate.get() : m_def.get();
    QString why;
    return def && bindArguments(*def, arguments, sql, params, &why);
}

std::optional<db::Cursor> DataStore::sendSelect(const ViewDef &def, const QVariantList &arguments, bool emptyFirst,
                                                QString *sql)
{
    if (!m_tr || !m_tr->isConnected()) {
        reportDbError({-1, kNotConnected, {}, Buffer::Primary, 0});
        return std::nullopt;
    }
    QString why;
    QVariantList params;
    if (!bindArguments(def, arguments, sql, &params, &why)) {
        reportDbError({-1, why, def.select(), Buffer::Primary, 0});
        return std::nullopt;
    }
    if (emptyFirst)
        clearRows(true);
    db::Cursor cursor = m_tr->select(*sql, params);
    if (!cursor.isValid()) {
        if (emptyFirst)
            announce(Change::Reset);
        reportDbError({m_tr->SQLCode, m_tr->SQLErrText, *sql, Buffer::Primary, 0, m_tr->SQLState});
        return std::nullopt;
    }
    return cursor;
}

DataStore::CellReader::CellReader(const DataStore &store, const db::Cursor &cursor)
    : columns(int(std::min<qsizetype>(cursor.columns().size(), qsizetype(store.m_columns.size()))))
    , ways(std::size_t(columns), Converted)
    , asked(std::size_t(columns), db::CellWay::Skip)
    , cells(std::size_t(columns))
{
    if (!cursor.isBlock())
        return;
    for (int c = 0; c < columns; ++c) {
        const auto t = cursor.columns()[c].type;
        const Column &col = store.m_columns[std::size_t(c)];
        if (col.kind == Column::Text && t == db::ColumnType::Text)
            ways[std::size_t(c)] = AsText;
        else if (col.kind == Column::Num && col.type != ColType::Long
                 && (t == db::ColumnType::Real || t == db::ColumnType::Integer))
            ways[std::size_t(c)] = AsNumber;
        else if ((col.type == ColType::Date || col.type == ColType::DateTime)
                 && (t == db::ColumnType::DateTime || t == db::ColumnType::Date))
            ways[std::size_t(c)] = AsTicks;
    }
    for (std::size_t c = 0; c < ways.size(); ++c)
        asked[c] = ways[c] == AsText ? db::CellWay::Text
                   : ways[c] == AsNumber ? db::CellWay::Real
                   : ways[c] == AsTicks ? db::CellWay::DateTime : db::CellWay::Skip;
}

bool DataStore::CellReader::read(DataStore &store, const db::Cursor &cursor, RowId id)
{
    // A cursor may fall back from blocks to single rows on the way (an overlong text). The typed
    // cells of a row in blocks come in one call.
    const bool block = cursor.readRow(asked.data(), cells.data(), columns);
    for (int c = 0; c < columns; ++c) {
        Column &col = store.m_columns[std::size_t(c)];
        const db::CellValue &cell = cells[std::size_t(c)];
        switch (block ? ways[std::size_t(c)] : Converted) {
        case AsText:
            if (!cell.present) {
                col.valid[id] = 0;
                col.off[id] = 0;
            } else {
                col.valid[id] = 1;
                if (!(cell.utf8.isNull() ? col.setText(id, cell.text) : col.setUtf8(id, cell.utf8, utf8))) {
                    fullColumn = c;
                    return false;
                }
            }
            break;
        case AsNumber:
            col.valid[id] = cell.present ? 1 : 0;
            col.num[id] = cell.present ? cell.real : 0;
            break;
        case AsTicks:
            col.valid[id] = cell.present && cell.date.isValid() ? 1 : 0;
            // A null or unreadable date has no day number to scale.
            col.ticks[id] = !col.valid[id] ? 0
                            : col.type == ColType::Date ? cell.date.toJulianDay()
                                                        : cell.date.toJulianDay() * msPerDay + cell.msecsOfDay;
            break;
        case Converted: {
            // A value that does not fit the column is left null, also in a row read into again.
            const QVariant v = cursor.value(c);
            if (!v.isValid() || !store.convertForColumn(c + 1, v, &converted)) {
                col.valid[id] = 0;
            } else if (!store.storeCell(id, c, converted)) {
                fullColumn = c;
                return false;
            }
            break;
        }
        }
    }
    return true;
}

long DataStore::retrieve(const QVariantList &arguments)
{
    if (!m_def)
        return -1;
    if (m_def->layout() == QLatin1String("crosstab"))
        return buildCrosstab(arguments);
    QString sql;
    std::optional<db::Cursor> sent = sendSelect(*m_def, arguments, true, &sql);
    if (!sent)
        return -1;
    db::Cursor &cursor = *sent;
    CellReader reader(*this, cursor);
    // Room for rows is made a block at a time, not row by row, and trimmed at the end: a small
    // block first, then one of 32768 rows and blocks as large as what was read, so that the
    // columns grow by remapping rather than by copying. The reader writes each cell of the room
    // once; only the columns the statement does not give are filled here.
    constexpr RowId prepareStep = 16384;
    RowId next = RowId(m_status.size()), room = next;
    const RowId first = next;
    RowId prepared = next;
    while (cursor.next()) {
        if (next == room) {
            const RowId read = next - first;
            room = next + (read == 0 ? 512 : std::max<RowId>(read, 32768));
            m_status.resize(room, std::uint8_t(Status::NotModified));
            for (std::size_t c = 0; c < m_columns.size(); ++c) {
                if (int(c) < reader.columns)
                    m_columns[c].growUnwritten(room);
                else
                    m_columns[c].grow(room);
            }
        }
        // The next rows' cells are made ready a step at a time: one call for a step's pages
        // rather than a fault at each, and no more made ready than is about to be written.
        if (next == prepared) {
            prepared = std::min(room, next + prepareStep);
            for (std::size_t c = 0; c < std::size_t(reader.columns); ++c)
                m_columns[c].prepare(next, prepared);
        }
        if (((next - first) & 0x1fff) == 0x1fff)
            emit reading(long(next - first));
        const RowId id = next++;
        if (!reader.read(*this, cursor, id))
            break;
        m_primary.push_back(id);
    }
    emit readEnded();
    growRows(next);
    const bool full = reader.fullColumn >= 0;
    if (full || m_tr->SQLCode == db::Failure) {
        const DbError e = full ? DbError{-1, retrievalTooLarge(reader.fullColumn), sql, Buffer::Primary, 0, {}}
                               : DbError{m_tr->SQLCode, m_tr->SQLErrText, sql, Buffer::Primary, 0, m_tr->SQLState};
        clearRows();
        // The rows a full column left unread go with the cursor before anyone is told.
        if (full)
            sent.reset();
        announce(Change::Reset);
        reportDbError(e);
        return -1;
    }
    for (Column &c : m_columns)
        c.shrink();
    m_filled = true;
    m_current = m_primary.empty() ? -1 : 0;
    // Sort and filter announce nothing here: the retrieval is one reset.
    QSignalBlocker quiet(this);
    if (!sortText().isEmpty())
        sort();
    if (!filterText().trimmed().isEmpty())
        filter();
    for (auto &[name, child] : m_children)
        fillChild(*child, true);
    quiet.unblock();
    announce(Change::Reset);
    return long(m_primary.size());
}

UpdatePlan DataStore::updatePlan() const
{
    UpdatePlan plan;
    if (!m_def) {
        plan.error = QStringLiteral("No data view");
        return plan;
    }
    const QString table = m_def->updateTable();
    if (table.isEmpty()) {
        plan.error = QStringLiteral("The data view has no update table");
        return plan;
    }
    QList<int> keys, updatable;
    for (int c = 0; c < m_def->columns.size(); ++c) {
        if (m_def->columns[c].attrs.flag(QStringLiteral("key")))
            keys << c;
        if (m_def->columns[c].attrs.flag(QStringLiteral("update")))
            updatable << c;
    }
    if (keys.isEmpty()) {
        plan.error = QStringLiteral("The data view has no key columns");
        return plan;
    }
    auto originalOf = [&](RowId id, int c) {
        const auto it = m_changes.find(id);
        return it != m_changes.end() && !it->second.original.empty() ? it->second.original[std::size_t(c)] : cell(id, c);
    };
    // A row is found again by its key as it was read, whatever the row's key is now.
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
    auto isNew = [&](RowId id) {
        const auto status = Status(m_status[id]);
        return status == Status::New || status == Status::NewModified;
    };
    for (std::size_t i = 0; i < m_deleted.size(); ++i) {
        // A new row moved or copied here never reached the database: nothing to delete.
        if (isNew(m_deleted[i]))
            continue;
        UpdateStatement st{{}, {}, Buffer::Delete, long(i + 1), true};
        st.sql = QStringLiteral("delete from %1 where %2").arg(table, whereKeys(m_deleted[i], st.params));
        plan.statements.push_back(std::move(st));
    }
    for (Buffer b : {Buffer::Primary, Buffer::Filter}) {
        const auto &buf = *buffer(b);
        for (std::size_t i = 0; i < buf.size(); ++i) {
            const RowId id = buf[i];
            const auto status = Status(m_status[id]);
            UpdateStatement st{{}, {}, b, long(i + 1), false};
            if (status == Status::NewModified) {
                QStringList cols, marks;
                for (int c : updatable) {
                    const QVariant v = cell(id, c);
                    if (!v.isValid() || v.isNull())
                        continue;  // leave it to the column's default
                    cols << dbColumn(m_def->columns[c]);
                    marks << QStringLiteral("?");
                    st.params << v;
                }
                if (cols.isEmpty())
                    continue;
                st.sql = QStringLiteral("insert into %1 (%2) values (%3)")
                             .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            } else if (status == Status::DataModified) {
                const auto it = m_changes.find(id);
                QStringList sets;
                for (int c : updatable) {
                    if (it == m_changes.end() || !it->second.modified[std::size_t(c)])
                        continue;
                    sets << dbColumn(m_def->columns[c]) + QStringLiteral(" = ?");
                    st.params << cell(id, c);
                }
                if (sets.isEmpty())
                    continue;
                st.sql = QStringLiteral("update %1 set %2 where %3").arg(table, sets.join(QStringLiteral(", ")), whereKeys(id, st.params));
                st.mustTouch = true;
            } else {
                continue;
            }
            plan.statements.push_back(std::move(st));
        }
    }
    return plan;
}

int DataStore::update(bool accept, bool resetFlags)
{
    if (!m_def)
        return -1;
    if (accept && acceptText() != 1)
        return -1;
    const UpdatePlan plan = updatePlan();
    if (!plan.error.isEmpty()) {
        m_lastError = plan.error;
        return -1;
    }
    if (!m_tr || !m_tr->isConnected()) {
        reportDbError({-1, kNotConnected, {}, Buffer::Primary, 0});
        return -1;
    }
    // A failed update lets go of what its statements hold (on SQLite a write lock on the whole
    // file) before its error is reported: the report may wait in a message box for the user, and
    // another workstation's save must not wait with it. Every caller rolls back on a failure
    // anyway; the rows keep their status, so the next update writes them all again.
    for (const UpdateStatement &st : plan.statements) {
        if (m_tr->execute(st.sql, st.params) != 0) {
            const DbError e{m_tr->SQLCode, m_tr->SQLErrText, st.sql, st.buffer, st.row, m_tr->SQLState};
            m_tr->rollbackAfterFailure();
            reportDbError(e);
            return -1;
        }
        if (st.mustTouch && m_tr->SQLNRows == 0) {
            m_tr->rollback();
            reportDbError({-2, QStringLiteral("该记录读取之后已被修改或删除，未能保存。"), st.sql, st.buffer, st.row});
            return -1;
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
    announce(Change::Status);
    return 1;
}

} // namespace platform::dataview
