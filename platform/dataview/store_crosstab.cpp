#include "platform/dataview/store_detail.h"

#include "platform/dataview/format.h"
#include "platform/dataview/values.h"
#include "platform/db/transaction.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace platform::dataview {

// Crosstab: the cells the statement hands over are pivoted as they come, one at a time, so that
// the millions of cells of a busy clinic's year are never held: a row per distinct set of the row
// columns, a value column per distinct value of the column that spreads the cells (named like the
// value column: je, je_1, je_2, ...), both in ascending order, and the row total. Equal cells are
// added in the order they arrive. This store's definition becomes the built one. The view's file
// places templates that are repeated: the value column's object and its header text (name +
// "_t"), the row total (a compute named grand_sum_<value>) with its header, and summary computes
// that use the value column (repeated for each value column with the name changed).

namespace {

// Ids found again by the hash of their cells: open addressing, each id kept beside its hash so
// that growing reads no cell again.
class IdIndex {
public:
    // The id among those of this hash that `same` takes; `fresh`, which is added, when none.
    template <class Same>
    std::uint32_t find(std::uint64_t hash, std::uint32_t fresh, const Same &same)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const std::uint32_t tag = std::uint32_t(hash ^ (hash >> 32));
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.idPlusOne == 0) {
                slot = {tag, fresh + 1};
                ++m_count;
                return fresh;
            }
            if (slot.tag == tag && same(slot.idPlusOne - 1))
                return slot.idPlusOne - 1;
        }
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t idPlusOne = 0;  // 0: empty
    };
    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, m_slots.size() * 2));
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot &slot : old) {
            if (slot.idPlusOne == 0)
                continue;
            std::size_t i = slot.tag & mask;
            while (m_slots[i].idPlusOne != 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The hash of a row's cells, each cell's mixed in after the one before.
inline std::uint64_t mixHash(std::uint64_t h, std::uint64_t cell)
{
    h ^= cell + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

} // namespace

// What the pivot holds while the cells come and hands over once they are all read.
struct DataStore::Crosstab {
    QList<int> rowColumns;     // the source's row columns
    int spreadColumn = -1;     // the source's column whose values spread the cells
    int valueColumn = -1;      // the source's value column
    QString valueName;         // its name, in lower case
    std::vector<Column> rows;  // per row column: each row's cell, the rows in the order first read
    std::size_t rowCount = 0;
    Column spread;             // each distinct value of the spreading column, in the order first read
    std::vector<QVariant> values;  // the same values; once read, ascending
    std::vector<Column> sums;      // per distinct value as first read: each row's sum, null for none
    std::vector<std::uint32_t> valueOrder;  // once read: the distinct values (sums) ascending
    std::vector<RowId> rowOrder;            // once read: the rows ascending; empty when they came so

    // As compareCells orders them, but with NaN after every number and equal to NaN only, so that
    // rows and values sort and are found again alike whatever a database hands over.
    static int order(const Column &x, std::size_t a, const Column &y, std::size_t b)
    {
        if (x.kind == Column::Num && x.valid[a] && y.valid[b]) {
            const bool nanA = std::isnan(x.num[a]), nanB = std::isnan(y.num[b]);
            if (nanA || nanB)
                return nanA == nanB ? 0 : (nanA ? 1 : -1);
        }
        return x.compareCells(a, y, b);
    }
    // The order of row a against row b of the pivot's rows.
    int compareRows(std::size_t a, std::size_t b) const
    {
        for (const Column &c : rows)
            if (const int r = order(c, a, c, b))
                return r;
        return 0;
    }
    // Room for `count` rows in every column that has a cell per row.
    void growRows(std::size_t count)
    {
        for (Column &c : rows)
            c.grow(count);
        for (Column &c : sums)
            c.grow(count);
    }
};

long DataStore::buildCrosstab(const QVariantList &arguments)
{
    std::optional<Crosstab> crosstab = pivotCrosstab(arguments);
    if (!crosstab)
        return -1;
    m_def = crosstabDefinition(*crosstab);
    m_expressions.clear();
    takeCrosstabRows(*crosstab);
    announce(Change::Definition);
    announce(Change::Reset);
    return long(m_primary.size());
}

std::optional<DataStore::Crosstab> DataStore::pivotCrosstab(const QVariantList &arguments)
{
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
        return std::nullopt;
    }

    // Each cell is read into the one row of a store of the view's own columns, converted as any
    // retrieval converts, and pivoted from there.
    if (!m_crossSource) {
        auto sourceDef = std::make_shared<ViewDef>(*m_crossTemplate);
        sourceDef->attrs.set(QStringLiteral("layout"), QStringLiteral("grid"));
        sourceDef->attrs.remove(QStringLiteral("sort"));
        sourceDef->attrs.remove(QStringLiteral("filter"));
        m_crossSource = std::make_unique<DataStore>();
        m_crossSource->setDefinition(sourceDef);
    }
    m_crossSource->setTransaction(m_tr);
    DataStore &source = *m_crossSource;
    QString sql;
    std::optional<db::Cursor> sent = sendSelect(source.definition(), arguments, false, &sql);
    if (!sent)
        return std::nullopt;
    db::Cursor &cursor = *sent;
    source.clearRows();
    source.growRows(1);
    // Its one row is read into again for every cell: its texts are not kept to be met again.
    for (Column &c : source.m_columns)
        c.mayShare = false;
    CellReader reader(source, cursor);

    Crosstab x;
    x.rowColumns = rowIdx;
    x.spreadColumn = colIdx;
    x.valueColumn = valIdx;
    x.valueName = valCol;
    auto typedAs = [&](int col) {
        Column c;
        c.kind = source.m_columns[std::size_t(col)].kind;
        c.type = source.m_columns[std::size_t(col)].type;
        return c;
    };
    for (int i : rowIdx)
        x.rows.push_back(typedAs(i));
    x.spread = typedAs(colIdx);
    std::vector<const Column *> rowCells;  // the row columns of the cell just read
    for (int i : rowIdx)
        rowCells.push_back(&source.m_columns[std::size_t(i)]);
    const Column &spreadCell = source.m_columns[std::size_t(colIdx)];
    const Column &amount = source.m_columns[std::size_t(valIdx)];

    auto sameRow = [&](std::size_t row) {
        for (std::size_t c = 0; c < rowCells.size(); ++c)
            if (Crosstab::order(*rowCells[c], 0, x.rows[c], row) != 0)
                return false;
        return true;
    };
    auto sameValue = [&](std::size_t value) { return Crosstab::order(spreadCell, 0, x.spread, value) == 0; };
    IdIndex rowIndex, valueIndex;
    constexpr std::uint32_t none = ~0u;
    std::uint32_t lastRow = none, lastValue = none;
    std::size_t room = 0;
    long cells = 0;
    // The source column (0-based) whose text found no room, in the cell read or in the pivot's own
    // columns; -1 while every text fits.
    int full = -1;
    while (cursor.next()) {
        if ((cells & 0x1fff) == 0x1fff)
            emit reading(cells);
        ++cells;
        for (Column &c : source.m_columns)
            c.clearTexts();
        if (!reader.read(source, cursor, 0)) {
            full = reader.fullColumn;
            break;
        }

        // A receipt's cells mostly come one after another: the row of the cell before is tried first.
        if (lastRow == none || !sameRow(lastRow)) {
            std::uint64_t h = 0;
            for (const Column *c : rowCells)
                h = mixHash(h, c->hashCell(0));
            lastRow = rowIndex.find(h, std::uint32_t(x.rowCount), sameRow);
            if (lastRow == x.rowCount) {
                if (x.rowCount == room)
                    x.growRows(room = std::max<std::size_t>(1024, room * 2));
                for (std::size_t c = 0; c < rowCells.size() && full < 0; ++c) {
                    if (!x.rows[c].copyCell(*rowCells[c], 0, lastRow))
                        full = rowIdx[int(c)];
                }
                if (full >= 0)
                    break;
                ++x.rowCount;
            }
        }
        if (lastValue == none || !sameValue(lastValue)) {
            lastValue = valueIndex.find(mixHash(0, spreadCell.hashCell(0)), std::uint32_t(x.values.size()), sameValue);
            if (lastValue == x.values.size()) {
                x.spread.grow(x.values.size() + 1);
                if (!x.spread.copyCell(spreadCell, 0, lastValue)) {
                    full = colIdx;
                    break;
                }
                x.values.push_back(source.cell(0, colIdx));
                Column sums;
                sums.kind = Column::Num;
                sums.type = ColType::Number;
                sums.grow(room);
                x.sums.push_back(std::move(sums));
            }
        }
        if (amount.valid[0]) {
            Column &sums = x.sums[lastValue];
            sums.num[lastRow] += amount.kind == Column::Num ? amount.num[0] : source.cell(0, valIdx).toDouble();
            sums.valid[lastRow] = 1;
        }
    }
    emit readEnded();
    if (full >= 0) {
        const QString why = source.retrievalTooLarge(full);
        source.clearRows();
        // The cells left unread go with the cursor before anyone is told.
        sent.reset();
        reportDbError({-1, why, sql, Buffer::Primary, 0, {}});
        return std::nullopt;
    }
    source.clearRows();
    if (m_tr->SQLCode == db::Failure) {
        reportDbError({m_tr->SQLCode, m_tr->SQLErrText, sql, Buffer::Primary, 0, m_tr->SQLState});
        return std::nullopt;
    }

    // The values ascending; a crosstab has few.
    x.valueOrder.resize(x.values.size());
    std::iota(x.valueOrder.begin(), x.valueOrder.end(), 0u);
    std::sort(x.valueOrder.begin(), x.valueOrder.end(),
              [&](std::uint32_t a, std::uint32_t b) { return Crosstab::order(x.spread, a, x.spread, b) < 0; });
    std::vector<QVariant> ascending;
    ascending.reserve(x.values.size());
    for (std::uint32_t k : x.valueOrder)
        ascending.push_back(x.values[k]);
    x.values = std::move(ascending);
    // The rows ascending. No two are equal; rows read in their order are left as they are.
    bool inOrder = true;
    for (std::size_t r = 1; r < x.rowCount && inOrder; ++r)
        inOrder = x.compareRows(r - 1, r) < 0;
    if (!inOrder) {
        x.rowOrder.resize(x.rowCount);
        std::iota(x.rowOrder.begin(), x.rowOrder.end(), RowId(0));
        std::sort(x.rowOrder.begin(), x.rowOrder.end(), [&](RowId a, RowId b) { return x.compareRows(a, b) < 0; });
    }
    return x;
}

std::shared_ptr<ViewDef> DataStore::crosstabDefinition(const Crosstab &crosstab) const
{
    // The template carries any restyling done to this store since the view was set.
    const ViewDef &src = *m_crossTemplate;
    const QList<int> &rowIdx = crosstab.rowColumns;
    const int valIdx = crosstab.valueColumn;
    const QString &valCol = crosstab.valueName;
    const std::vector<QVariant> &values = crosstab.values;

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
    return def;
}

namespace {

// The values of `order` in turn: a column's cells put in the order of the rows they belong to.
template <class T>
void gather(storedetail::PodArray<T> &cells, const std::vector<std::uint32_t> &order)
{
    if (cells.size() == 0)
        return;
    storedetail::PodArray<T> out;
    T *to = out.room(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        to[i] = cells[order[i]];
    out.keep(order.size());
    cells = std::move(out);
}

} // namespace

void DataStore::takeCrosstabRows(Crosstab &x)
{
    clearRows();
    const std::size_t n = x.rowCount;
    const std::size_t nRowCols = x.rows.size(), nValues = x.values.size();
    // A column of the pivot becomes one of the result as it stands, its cells put in the order of
    // the rows; a text stays where it was written.
    auto take = [&](Column &from, std::size_t col) {
        from.grow(n);
        if (!x.rowOrder.empty()) {
            gather(from.valid, x.rowOrder);
            gather(from.num, x.rowOrder);
            gather(from.ticks, x.rowOrder);
            gather(from.off, x.rowOrder);
        }
        from.shrink();
        m_columns[col] = std::move(from);
    };
    for (std::size_t c = 0; c < nRowCols; ++c)
        take(x.rows[c], c);
    for (std::size_t k = 0; k < nValues; ++k)
        take(x.sums[x.valueOrder[k]], nRowCols + k);
    Column &total = m_columns[nRowCols + nValues];
    total.grow(n);
    for (std::size_t r = 0; r < n; ++r) {
        double sum = 0;
        for (std::size_t k = 0; k < nValues; ++k) {
            const Column &sums = m_columns[nRowCols + k];
            if (sums.valid[r])
                sum += sums.num[r];
        }
        total.num[r] = sum;
        total.valid[r] = 1;
    }
    m_status.assign(n, std::uint8_t(Status::NotModified));
    m_primary.resize(n);
    std::iota(m_primary.begin(), m_primary.end(), RowId(0));
    m_current = m_primary.empty() ? -1 : 0;
}

} // namespace platform::dataview
