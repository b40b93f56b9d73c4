#include "platform/dataview/store_detail.h"

#include "platform/dataview/format.h"
#include "platform/dataview/values.h"

#include <QRegularExpression>

#include <algorithm>
#include <numeric>

namespace platform::dataview {

// Crosstab: the source rows are retrieved into a store of their own; this store's definition
// becomes the built one, with the row columns, one value column per distinct column value
// (named like the value column: je, je_1, je_2, ...), and the row total. The view's file places
// templates that are repeated: the value column's object and its header text (name + "_t"), the
// row total (a compute named grand_sum_<value>) with its header, and summary computes that use
// the value column (repeated for each value column with the name changed).

// What the source rows say about the crosstab to build.
struct DataStore::Crosstab {
    QList<int> rowColumns;     // the source's row columns
    int valueColumn = -1;      // the source's value column
    QString valueName;         // its name, in lower case
    std::vector<QVariant> values;        // the distinct column values, ascending
    std::vector<std::uint32_t> valueOf;  // per source row: which of them it holds
};

long DataStore::buildCrosstab(const QVariantList &arguments)
{
    const std::optional<Crosstab> crosstab = readCrosstabSource(arguments);
    if (!crosstab)
        return -1;
    m_def = crosstabDefinition(*crosstab);
    m_expressions.clear();
    buildCrosstabRows(*crosstab);
    // The result holds all that is shown; the source rows (millions at a busy clinic) would only
    // double the memory until the next retrieve reads them again.
    m_crossSource->clearRows();
    announce(Change::Definition);
    announce(Change::Reset);
    return long(m_primary.size());
}

std::optional<DataStore::Crosstab> DataStore::readCrosstabSource(const QVariantList &arguments)
{
    if (!m_crossSource) {
        auto sourceDef = std::make_shared<ViewDef>(*m_crossTemplate);
        sourceDef->attrs.set(QStringLiteral("layout"), QStringLiteral("grid"));
        sourceDef->attrs.remove(QStringLiteral("sort"));
        sourceDef->attrs.remove(QStringLiteral("filter"));
        m_crossSource = std::make_unique<DataStore>();
        m_crossSource->setDefinition(sourceDef);
        m_crossSource->dbErrorHandler = [this](const DbError &e) { return reportDbError(e); };
        connect(m_crossSource.get(), &DataStore::reading, this, &DataStore::reading);
        connect(m_crossSource.get(), &DataStore::readEnded, this, &DataStore::readEnded);
    }
    m_crossSource->setTransaction(m_tr);
    // The source reports its own database errors through this store's handler.
    auto quiet = m_crossSource->dbErrorHandler;
    m_crossSource->dbErrorHandler = [this](const DbError &e) { m_lastDbError = e; m_lastError = e.text;
                                                               return dbErrorHandler ? dbErrorHandler(e) : 0; };
    const long got = m_crossSource->retrieve(arguments);
    m_crossSource->dbErrorHandler = quiet;
    if (got < 0)
        return std::nullopt;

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

    // Distinct column values, in ascending order, and which of them each source row holds. The
    // source's typed cells are compared in place: making a value per cell (a date-time asks the
    // time zone each time) cost more than the database read. A crosstab has few columns, so each
    // row finds its value among the distinct ones found so far by halving.
    const DataStore &source = *m_crossSource;
    const int n = source.rowCount();
    const std::vector<RowId> &ids = source.m_primary;
    std::vector<RowId> distinct; // a row holding each distinct value, ascending
    for (int r = 0; r < n; ++r) {
        const RowId id = ids[std::size_t(r)];
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), id,
                                         [&](RowId have, RowId want) { return source.compareCells(have, want, colIdx) < 0; });
        if (at == distinct.end() || source.compareCells(*at, id, colIdx) != 0)
            distinct.insert(at, id);
    }
    std::vector<QVariant> values;
    values.reserve(distinct.size());
    for (RowId id : distinct)
        values.push_back(source.cell(id, colIdx));
    std::vector<std::uint32_t> valueOf(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const RowId id = ids[std::size_t(r)];
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), id,
                                         [&](RowId have, RowId want) { return source.compareCells(have, want, colIdx) < 0; });
        valueOf[std::size_t(r)] = std::uint32_t(at - distinct.begin());
    }

    return Crosstab{rowIdx, valIdx, valCol, std::move(values), std::move(valueOf)};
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

void DataStore::buildCrosstabRows(const Crosstab &crosstab)
{
    const DataStore &source = *m_crossSource;
    const int n = source.rowCount();
    const std::vector<RowId> &ids = source.m_primary;
    const QList<int> &rowIdx = crosstab.rowColumns;
    const int valIdx = crosstab.valueColumn;
    const std::vector<QVariant> &values = crosstab.values;
    const std::vector<std::uint32_t> &valueOf = crosstab.valueOf;

    // Rows: one per distinct combination of the row columns, in ascending order. A receipt's
    // cells arrive next to one another, so runs of equal rows are found first and only the runs
    // are sorted (stably, so equal rows keep the database's order, as a sort of every row would).
    auto cmpRows = [&](int a, int b) {
        for (int i : rowIdx) {
            const int r = source.compareCells(ids[std::size_t(a)], ids[std::size_t(b)], i);
            if (r != 0)
                return r;
        }
        return 0;
    };
    std::vector<int> runStart; // the first row of each run; the runs end where the next starts
    for (int r = 0; r < n; ++r)
        if (r == 0 || cmpRows(r - 1, r) != 0)
            runStart.push_back(r);
    std::vector<int> runs(runStart.size());
    std::iota(runs.begin(), runs.end(), 0);
    std::stable_sort(runs.begin(), runs.end(), [&](int a, int b) { return cmpRows(runStart[std::size_t(a)], runStart[std::size_t(b)]) < 0; });
    auto runEnd = [&](int run) { return std::size_t(run) + 1 < runStart.size() ? runStart[std::size_t(run) + 1] : n; };

    clearRows();
    const int nRowCols = int(rowIdx.size());
    const Column &amounts = source.m_columns[std::size_t(valIdx)];
    std::vector<double> sums(values.size());
    std::vector<std::uint8_t> present(values.size());
    for (std::size_t i = 0; i < runs.size();) {
        std::size_t j = i + 1;
        while (j < runs.size() && cmpRows(runStart[std::size_t(runs[i])], runStart[std::size_t(runs[j])]) == 0)
            ++j;
        const RowId id = newRow();
        const RowId first = ids[std::size_t(runStart[std::size_t(runs[i])])];
        for (int c = 0; c < nRowCols; ++c)
            copyCell(source, first, rowIdx[c], id, c);
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(present.begin(), present.end(), std::uint8_t(0));
        for (std::size_t g = i; g < j; ++g) {
            for (int r = runStart[std::size_t(runs[g])]; r < runEnd(runs[g]); ++r) {
                const RowId from = ids[std::size_t(r)];
                if (!amounts.valid[from])
                    continue;
                const std::size_t k = valueOf[std::size_t(r)];
                sums[k] += amounts.kind == Column::Num ? amounts.num[from] : source.cell(from, valIdx).toDouble();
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
}

} // namespace platform::dataview
