#pragma once

#include "platform/dataview/definition.h"
#include "platform/dataview/eval_context.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <tuple>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::db {
class Cursor;
class Transaction;
}

namespace platform::dataview {

class Expression;

enum class Buffer { Primary, Filter, Delete };

// Row and item status, as the update decides what to write from them.
enum class Status { NotModified, DataModified, New, NewModified };

// A database error met by retrieve or update, handed to the dberror handler.
struct DbError {
    long code = 0;        // the transaction's SQLCode (-1), or -2 for "row changed"
    QString text;         // the driver's text
    QString sql;          // the statement that failed
    Buffer buffer = Buffer::Primary;
    long row = 0;         // 1-based row of that buffer, 0 for retrieve
    QString sqlState;     // the driver's SQLSTATE, so a caller can tell a duplicate key apart
};

// One statement of an update, as built from the buffers before anything is sent: deletions
// first (so a key freed by a deleted row can be taken by a new one), then changed and new rows
// of the primary and filter buffers in their order.
struct UpdateStatement {
    QString sql;
    QVariantList params;
    Buffer buffer = Buffer::Primary;
    long row = 0;            // 1-based row of that buffer
    bool mustTouch = false;  // no row touched means the row changed since it was read
};

struct UpdatePlan {
    QString error;           // why there is no plan (no update table, no key); empty when there is
    std::vector<UpdateStatement> statements;
};

// Rows of a data view without a window: the primary, filter and delete buffers with their row
// and item status, retrieval through the transaction, update to the view's table, find, filter,
// sort, property queries and assignments, text export and import, drop-down child stores and the
// crosstab. Row and column numbers are 1-based, as the windows' scripts count; a column is
// addressed by name or number.
//
// Any number of listeners (views showing the store, the window's own code) follow it through the
// signals below; each change is announced once by its own signal and then by changed().
class DataStore : public QObject, public EvalContext {
    Q_OBJECT
public:
    explicit DataStore(QObject *parent = nullptr);
    explicit DataStore(const QString &viewName, QObject *parent = nullptr);
    ~DataStore() override;
    DataStore(const DataStore &) = delete;
    DataStore &operator=(const DataStore &) = delete;

    // --- definition --------------------------------------------------------------------------
    // Loads a view by name; empties the store. 1, or -1 (the definition stays as it was) when
    // there is no such view.
    int setDataObject(const QString &viewName);
    int setDefinition(std::shared_ptr<const ViewDef> view);
    QString dataObject() const;
    bool hasDefinition() const { return bool(m_def); }
    const ViewDef &definition() const;  // the (possibly modified) definition in use
    QString lastError() const { return m_lastError; }

    // Property queries and assignments by text ("DataWindow.Column.Count", "#2.Name",
    // "xm_t.Text='姓名'" ...): describe answers "!" for an unknown property and "?" when it has
    // no value; modify answers "" or the reason and changes nothing when any assignment fails.
    QString describe(const QString &properties) const;
    QString modify(const QString &assignments);

    // --- database ----------------------------------------------------------------------------
    int setTransaction(db::Transaction *tr);
    db::Transaction *transaction() const { return m_tr; }
    // Rows retrieved (>= 0), or -1. Arguments in the order the view declares them.
    long retrieve(const QVariantList &arguments = {});
    // The select retrieve() sends for these arguments, with its values in marker order (a
    // crosstab's: the one its cells are read with); false, with nothing sent, when the arguments
    // do not fit the view.
    bool retrieveStatement(const QVariantList &arguments, QString *sql, QVariantList *params) const;
    // Writes deletions, changes and new rows; -1 at the first failure (nothing reset). With
    // resetFlags false the status stays until resetUpdate(), so that a rollback after a failed
    // commit leaves the rows unsaved and the same update can run again.
    int update(bool accept = true, bool resetFlags = false);
    int resetUpdate();
    // The statements update() would send now, in order; nothing is sent.
    UpdatePlan updatePlan() const;
    std::function<int(const DbError &)> dbErrorHandler;  // non-zero suppresses the report below
    // How an error the handler left alone is shown. The store has no screen of its own: a view
    // installs its reporter on the store it shows, and the widget layer installs the default for
    // every other store (hidden stores of a window). Neither set: the error is only kept.
    std::function<void(const DbError &)> errorReporter;
    static std::function<void(const DbError &)> &defaultErrorReporter();
    DbError lastDbError() const { return m_lastDbError; }

    // --- rows ----------------------------------------------------------------------------------
    int rowCount() const override { return int(m_primary.size()); }
    long filteredCount() const { return long(m_filter.size()); }
    long deletedCount() const { return long(m_deleted.size()); }
    long modifiedCount() const;
    long insertRow(long before);          // 0 appends; the new row's number, or -1
    int deleteRow(long row);              // 0 = the current row; 1 or -1
    int reset();
    int setRow(long row);                 // current row; 1 or -1
    long getRow() const { return m_current + 1; }  // 0 when none

    // Copies are new rows of the target (New-Modified). Moved rows keep their status, changes
    // and original values, so a retrieved row moved to a delete buffer is deleted by the update.
    // A new row in a delete buffer never reached the database and is skipped by the update.
    int rowsCopy(long start, long end, Buffer from, DataStore &target, long before, Buffer to);
    int rowsMove(long start, long end, Buffer from, DataStore &target, long before, Buffer to);
    int rowsDiscard(long start, long end, Buffer buffer);

    // --- items -------------------------------------------------------------------------------
    int column(const QString &name) const;              // 1-based, 0 when unknown
    QString columnName(int column) const;
    int columnTotal() const;                            // DataWindow.Column.Count
    QVariant getItem(long row, int column, Buffer buffer = Buffer::Primary, bool original = false) const;
    QVariant getItem(long row, const QString &column, Buffer buffer = Buffer::Primary, bool original = false) const;
    QString getItemString(long row, const QString &column) const;
    // The text a text column holds in a primary row into `text`, whose room is kept, for scans
    // over many rows without a string made per row. False for null, for a row or column that does
    // not exist and for a column that holds no text.
    bool itemText(long row, int column, QString *text) const;
    // Every value the column holds in the primary rows, each once and in no particular order; null
    // among them when a row has none. A column's values are read as stored, so that what differs in
    // only a few of many rows (days, names) is made into values a few times.
    QVariantList distinctValues(int column) const;
    double getItemNumber(long row, const QString &column) const;
    QDate getItemDate(long row, const QString &column) const;
    QDateTime getItemDateTime(long row, const QString &column) const;
    // 1, or -1 when the row or column does not exist or the value does not fit the column's
    // type (text for a number column that is no number, ...). Null is always allowed.
    int setItem(long row, int column, const QVariant &value);
    int setItem(long row, const QString &column, const QVariant &value);
    Status getItemStatus(long row, int column, Buffer buffer = Buffer::Primary) const;  // column 0: the row
    int setItemStatus(long row, int column, Buffer buffer, Status status);
    // A value converted to the column's type, as setItem would store it; false when it does not fit.
    bool convertForColumn(int column, const QVariant &in, QVariant *out) const;

    // --- find, filter, sort ------------------------------------------------------------------
    long find(const QString &expression, long start, long end) const;  // row, 0 none, -1 bad expression
    // The filter and sort in force are one each, whoever set them last: setFilter / setSort or
    // modify("DataWindow.Filter='...'" / "DataWindow.Sort='...'"); describe answers the same.
    int setFilter(const QString &expression);   // 1, or -1 (unparsable; nothing changes)
    int filter();
    int setSort(const QString &sort);           // "ylzl A, rq D"; 1 or -1
    int sort();
    QString filterText() const;
    QString sortText() const;
    // An expression evaluated for a row (computed fields, visibility, colours): null when invalid.
    QVariant evaluate(const QString &expression, long row) const;
    // Works out together the aggregates over all rows (sum(x for all) ...) of a band's computed
    // fields, so that the fields evaluated one after another read the rows once between them,
    // not once each. Kept until the rows or the definition change; evaluate() gives the same
    // values with or without it.
    void prepareAggregates(BandKind band) const;

    // --- text and XML ------------------------------------------------------------------------
    // Tab-separated rows of the primary buffer, optionally with the column names first; lines end
    // with CR LF. Values: texts as they are, numbers in their general form, dates yyyy-mm-dd.
    QString toText(bool headers = false) const;
    // The same text handed to `sink` in pieces of whole lines as the rows are formatted, so that
    // a file of a million rows never stands whole in memory. `header`, when not empty, is the
    // first line's cells in place of the column names. False as soon as the sink refuses a piece.
    using TextSink = std::function<bool(QStringView)>;
    bool writeText(const TextSink &sink, bool headers, const QStringList &header = {}) const;
    // Rows appended from tab-separated text or from XML (<root><row><col>v</col>...</row></root>,
    // or the rows as children of any element); the number of rows added, or -1 with nothing added.
    long importText(const QString &text);
    long importXml(const QString &xml);

    // --- accepting typed text ---------------------------------------------------------------
    // Every view showing the store supplies a hook that flushes its open editor into the item;
    // acceptText() asks them all and answers -1 when any refuses. A hook goes with its owner:
    // removed by removeAcceptTextHooks(owner) or when the owner is destroyed.
    void addAcceptTextHook(QObject *owner, std::function<int()> hook);
    void removeAcceptTextHooks(const QObject *owner);
    int acceptText();

    // --- drop-down children -------------------------------------------------------------------
    // The child store of a column with a drop-down view; null for other columns. A child fills
    // itself from the parent's transaction when first needed: when made, when the parent gets a
    // transaction, when the column's editor asks for it; a child whose view takes no arguments
    // follows each retrieval of the parent. Once the caller changes a child's rows itself
    // (retrieve with its arguments, insert, import, delete ...) the rows are the caller's from
    // then on: the parent's retrievals leave them, and only the caller's next retrieve replaces
    // them (a drop-down re-read per category, a list with "全部" added after the rows read).
    DataStore *child(const QString &column);
    // The child store only when child() has made it already (painting must not load views).
    const DataStore *loadedChild(const QString &column) const;
    // Re-binds the column's child to arguments and retrieves it; its rows, or -1.
    long retrieveChild(const QString &column, const QVariantList &arguments);

    // Counts the changes of rows, items, status and definition: a listener that keeps something
    // made from the store (an editor's list made from a child) knows by it whether that is still
    // current.
    std::uint64_t revision() const { return m_generation; }

    // What a reader works out from all the rows (the painter's fitted column widths), kept under
    // the reader's key until the rows or the definition change; null when nothing is kept.
    QVariant keptResult(const QString &key) const;
    void keepResult(const QString &key, const QVariant &value) const;

    // --- crosstab -------------------------------------------------------------------------------
    // For a crosstab view the primary rows are the built crosstab. The source store reads the
    // cells it is built from one at a time, as the statement hands them over: it holds one cell's
    // row while the crosstab is built and none between retrieves.
    const DataStore *crosstabSource() const { return m_crossSource.get(); }

    // --- EvalContext ---------------------------------------------------------------------------
    int columnIndex(const QString &name) const override;
    int columnCount() const override;
    QVariant value(int row, int column) const override;
    int currentRow() const override { return m_current; }
    QString computedExpression(const QString &name) const override;
    std::pair<int, int> groupRange(int level, int row) const override;
    bool numericColumn(int column, const double **values, const std::uint8_t **valid) const override;
    bool validColumn(int column, const std::uint8_t **valid) const override;
    // Never 0, which would tell the expressions to keep nothing.
    std::uint64_t generation() const override { return m_generation + 1; }
    bool callFunction(const QString &name, const QVariantList &args, int row, QVariant &result) const override;

    // Bytes held for the rows (data, text and bookkeeping), for the memory benchmark.
    std::size_t memoryBytes() const;

signals:
    void rowsReset();                          // rows replaced: retrieve, reset, filter, sort, import of a crosstab
    void rowsInserted(long first, long last);  // primary rows first..last are new
    void rowsRemoved(long first, long last);   // primary rows first..last (as numbered before) are gone
    void itemChanged(long row, int column);
    void statusChanged();                      // row or item status, or the filter and delete buffers
    void currentRowChanged(long row);          // 0 when none
    void definitionChanged();                  // a new view, a modify, a built crosstab
    void childChanged(const QString &column);  // the drop-down child of a column changed
    void changed();                            // after any of the above
    // Now and then while a retrieval reads its rows (the count read so far), so that whoever shows
    // the rows can show that work is going on; nothing has changed yet.
    void reading(long rows);
    // The retrieval's reading is over, before its outcome is reported or announced.
    void readEnded();

private:
    struct Column;
    struct RowChange;
    using RowId = std::uint32_t;

    // Empties the buffers; keepRoom keeps the columns' memory for rows about to be read again.
    void clearRows(bool keepRoom = false);
    void refreshColumnCaches() const;  // drops the column caches of an older generation
    void buildColumns();
    RowId newRow();
    void growRows(std::size_t count);  // row ids 0..count-1 exist (fewer: the last ones go)
    QVariant cell(RowId id, int col) const;
    // The value (already converted) into the cell; false, with the cell as it was, when it is a
    // text its column has no room for.
    [[nodiscard]] bool storeCell(RowId id, int col, const QVariant &value);
    // What a retrieval tells when a text of column `col` (0-based) found its column's texts at
    // their limit.
    QString retrievalTooLarge(int col) const;
    // Takes back rows from id `first` on, made for an action that failed: they are in no buffer.
    void dropRows(RowId first);
    int compareCells(RowId a, RowId b, int col) const;         // as compareValues on the two cells
    bool validFilter(const QString &expression) const;
    bool validSort(const QString &sort) const;
    std::vector<RowId> *buffer(Buffer b);
    const std::vector<RowId> *buffer(Buffer b) const;
    bool rowAt(long row, Buffer b, RowId *id) const;
    enum class Change { Reset, Inserted, Removed, Item, Status, Definition, Current };
    // Announces a change to every listener (and marks a child's rows as the caller's).
    void announce(Change change, long first = 0, long last = 0);
    DataStore *makeChild(const QString &column);
    void fillChild(DataStore &child, bool again);
    int reportDbError(const DbError &e);
    // How a retrieval reads the cells of a cursor's rows into the columns.
    struct CellReader;
    // The select of `def` bound to the arguments and sent; none, with the error reported, when it
    // cannot be. emptyFirst empties the rows (keeping their room) just before it is sent.
    std::optional<db::Cursor> sendSelect(const ViewDef &def, const QVariantList &arguments, bool emptyFirst,
                                         QString *sql);
    // A crosstab is built in three steps: its cells pivoted as the statement hands them over,
    // into the rows and the value columns with the distinct values that spread them; the
    // definition with a column for each value; the pivot's columns taken as the rows.
    struct Crosstab;
    long buildCrosstab(const QVariantList &arguments);
    std::optional<Crosstab> pivotCrosstab(const QVariantList &arguments);
    std::shared_ptr<ViewDef> crosstabDefinition(const Crosstab &crosstab) const;
    void takeCrosstabRows(Crosstab &crosstab);
    bool applyInitialValues(RowId id);  // false when a text found no room
    // A row of another store (or this one) made a row of this store (*id): as a copy, or keeping
    // its status, changes and original values when it moves. False when a text found no room.
    bool adoptRow(const DataStore &source, RowId from, bool keepStatus, RowId *id);
    void insertIds(Buffer to, long before, const std::vector<RowId> &ids);
    long appendImported(const QList<QVector<QVariant>> &rows);
    std::shared_ptr<const Expression> compiled(const QString &text, QString *error = nullptr) const;
    std::shared_ptr<ViewDef> editableDefinition();
    // Columns and objects of the definition in use by name (any case), 0-based; -1 none. A view
    // may hold thousands of objects, and expressions look names up as they bind.
    int definitionColumn(const QString &name) const;
    int definitionObject(const QString &name) const;
    void indexNames() const;

    std::shared_ptr<const ViewDef> m_def;
    QString m_lastError;
    db::Transaction *m_tr = nullptr;
    DbError m_lastDbError;

    std::vector<Column> m_columns;
    std::vector<std::uint8_t> m_status;        // per row id
    std::map<RowId, RowChange> m_changes;      // rows with modified items
    std::vector<RowId> m_primary, m_filter, m_deleted;
    int m_current = -1;
    std::uint64_t m_generation = 0;

    mutable QHash<QString, std::shared_ptr<const Expression>> m_expressions;
    // Names by the definition they were read from; a modified definition is a new one.
    mutable std::shared_ptr<const ViewDef> m_namesOf;
    mutable QHash<QString, int> m_columnNames, m_objectNames;
    // Per band kind: the generation and definition its aggregates were last prepared for.
    mutable std::vector<std::pair<std::uint64_t, const ViewDef *>> m_aggregatesPrepared;
    mutable std::uint64_t m_numericGeneration = ~0ull;
    mutable std::vector<std::vector<double>> m_numericCache;
    mutable std::vector<std::vector<std::uint8_t>> m_validCache;
    mutable std::vector<std::uint8_t> m_validFilled;  // per column: m_validCache holds this generation's mask
    mutable bool m_primaryInOrder = false;            // this generation's primary rows are ids 0, 1, 2, ...
    // Counts the changes that may move, add or take away rows: a changed item or status leaves
    // the primary rows as they stood, so their order need not be looked at again. The order was
    // last looked at for this count and these rows.
    std::uint64_t m_rowsGeneration = 0;
    mutable std::tuple<std::uint64_t, const RowId *, std::size_t> m_orderLookedAt{~0ull, nullptr, 0};
    mutable std::uint64_t m_groupGeneration = ~0ull;
    mutable std::vector<std::vector<int>> m_groupStarts;  // per level: first row of each group
    mutable QHash<QString, QVariant> m_kept;
    mutable std::pair<std::uint64_t, const ViewDef *> m_keptFor{~0ull, nullptr};

    std::vector<std::pair<QObject *, std::function<int()>>> m_acceptHooks;
    long m_announcedRow = 0;

    std::map<QString, std::unique_ptr<DataStore>> m_children;
    DataStore *m_parent = nullptr;
    bool m_parentFilling = false;  // the parent is filling this child: its rows stay the parent's
    bool m_callerRows = false;     // the caller has set this child's rows itself
    bool m_filled = false;         // retrieved at least once
    std::unique_ptr<DataStore> m_crossSource;
    std::shared_ptr<ViewDef> m_crossTemplate;  // a crosstab view as defined (and restyled)
};

} // namespace platform::dataview
