#include "platform/dataview/view.h"

#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/view_accessible.h"
#include "platform/dataview/view_editor.h"
#include "platform/ui/command_keys.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/text_entry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform::dataview {

namespace {

const QString kTab = QStringLiteral("tabsequence");

// Database errors that no window handles are shown as a stop box: the store itself has no screen.
const bool defaultReporterInstalled = [] {
    auto &reporter = DataStore::defaultErrorReporter();
    if (!reporter)
        reporter = [](const DbError &e) {
            ui::messageBox(QStringLiteral("错误提示"), QStringLiteral("数据库操作出错（%1）：\n%2").arg(e.code).arg(e.text),
                           ui::StopSign);
        };
    return true;
}();

// Where a press at `pos` of a window puts the focus, as the toolkit decides it: the first widget
// from the one pressed up to the window that takes the focus by a click; none when the press
// reaches one that has the focus already, or the window itself.
QWidget *clickFocusTarget(QWidget *window, const QPoint &pos)
{
    QWidget *w = window->childAt(pos);
    for (w = w ? w : window; w; w = w->parentWidget()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return w;
        if (w->isWindow())
            return nullptr;
        if ((w->focusProxy() ? w->focusProxy() : w)->hasFocus())
            return nullptr;
    }
    return nullptr;
}

// The sheet a widget stands on (its window inside the frame), or its own window.
QWidget *sheetOf(QWidget *w)
{
    while (w->parentWidget() && !w->isWindow() && w->windowType() != Qt::SubWindow)
        w = w->parentWidget();
    return w;
}

} // namespace

// Sees each press before the toolkit moves the focus for it (a press comes to its window before
// it comes to a widget). Left to the focus change itself, a refusal would show its message in the
// middle of the press, and once the message was closed the press would go on: the focus into the
// field clicked, or the button's command run over the figure the field still held.
// A press outside the sheet the field is on leaves the field too, though it takes no focus: the
// frame's menu bar and toolbar run their commands so (a menu chosen by keys takes the focus to
// the menu bar, and is refused there). A press spent on a refusal spends its release as well,
// which some controls take for the click.
// A command's key (F1, a menu's or a button's Alt+letter) runs its command without a press and
// without moving the focus: it leaves the field first all the same, and a refusal spends it.
class DataView::PressGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Shortcut) {
            DataView *view = leftByCommands();
            return view && view->acceptText() != 1;
        }
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
            return std::exchange(m_spent, false);
        if ((event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
            || !watched->isWindowType())
            return false;
        m_spent = false;
        if (QApplication::activePopupWidget())
            return false;
        DataView *view = leftByCommands();
        if (!view)
            return false;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto *pressed = static_cast<const QWindow *>(watched);
        const auto window = std::find_if(windows.begin(), windows.end(),
                                         [pressed](const QWidget *w) { return w->windowHandle() == pressed; });
        if (window == windows.end())
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        QWidget *target = clickFocusTarget(*window, at);
        if (target && view->contains(target))
            return false;
        if (!target) {
            QWidget *hit = (*window)->childAt(at);
            QWidget *sheet = sheetOf(view);
            if (!hit)
                hit = *window;
            if (hit == sheet || sheet->isAncestorOf(hit))
                return false;
        }
        m_spent = view->acceptText() != 1;
        return m_spent;
    }

private:
    // The view whose field has the focus, when the window wants its text given up before anything
    // else takes the focus.
    static DataView *leftByCommands()
    {
        DataView *view = nullptr;
        for (QWidget *w = QApplication::focusWidget(); w && !view; w = w->parentWidget())
            view = qobject_cast<DataView *>(w);
        return view && view->loseFocus ? view : nullptr;
    }

    bool m_spent = false;
};

DataView::DataView(QWidget *parent) : QAbstractScrollArea(parent), m_own(std::make_unique<DataStore>())
{
    static const PressGuard *const guard = [] {
        auto *g = new PressGuard(qApp);
        qApp->installEventFilter(g);
        return g;
    }();
    Q_UNUSED(guard);
    installViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    attach(m_own.get());
    connect(qApp, &QApplication::focusChanged, this, &DataView::focusMoved);
}

DataView::~DataView()
{
    // A view destroyed with the focus is not told of the focus leaving it: the toolkit reports
    // that once the view's own parts are gone.
    disconnect(qApp, &QApplication::focusChanged, this, &DataView::focusMoved);
    detach();
}

void DataView::attach(DataStore *store)
{
    m_store = store;
    connect(m_store, &DataStore::changed, this, &DataView::storeChanged);
    m_store->addAcceptTextHook(this, [this] { return acceptText(); });
    // A shared store that goes away leaves the view on its own one.
    if (m_store != m_own.get())
        connect(m_store, &QObject::destroyed, this, [this] {
            m_store = nullptr;
            shareStore(nullptr);
        });
}

void DataView::detach()
{
    if (!m_store)
        return;
    disconnect(m_store, nullptr, this, nullptr);
    m_store->removeAcceptTextHooks(this);
}

void DataView::shareStore(DataStore *store)
{
    destroyEditor();
    detach();
    attach(store ? store : m_own.get());
    m_column = 0;
    storeChanged();
}

int DataView::setDataObject(const QString &viewName)
{
    destroyEditor();
    const int rc = m_store->setDataObject(viewName);
    m_column = 0;
    // Another view starts at its first column and line, wherever the one before was scrolled to.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    storeChanged();
    return rc;
}

QString DataView::dataObject() const
{
    return m_store->dataObject();
}

int DataView::setTransaction(db::Transaction *tr)
{
    return m_store->setTransaction(tr);
}

int DataView::waitCursorAfterMs = 300;

long DataView::retrieve(const QVariantList &arguments)
{
    destroyEditor();
    // The screen cannot be painted while the rows are read: a reading that goes on longer than a
    // moment shows the wait cursor, until the reading is over (before any message about it).
    QElapsedTimer clock;
    clock.start();
    bool waiting = false;
    auto done = [&waiting] {
        if (waiting)
            QApplication::restoreOverrideCursor();
        waiting = false;
    };
    const QMetaObject::Connection watch = connect(m_store, &DataStore::reading, this, [&] {
        if (!waiting && clock.elapsed() >= waitCursorAfterMs) {
            waiting = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
    });
    const QMetaObject::Connection over = connect(m_store, &DataStore::readEnded, this, done);
    const long got = m_store->retrieve(arguments);
    disconnect(watch);
    disconnect(over);
    done();
    return got;
}

QString DataView::getColumnName() const
{
    return m_column > 0 ? m_store->columnName(m_column) : QString();
}

QString DataView::columnCaption(int column) const
{
    const QString name = m_store->columnName(column);
    if (const auto given = m_captions.constFind(name); given != m_captions.constEnd())
        return *given;
    QString caption = m_store->describe(name + QStringLiteral("_t.Text"));
    // "!" and "?" are describe's answers for a label that is not there.
    if (caption == QLatin1String("!") || caption == QLatin1String("?"))
        return name;
    if (caption.endsWith(QStringLiteral("：")) || caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.isEmpty() ? name : caption;
}

bool DataView::isReadOnly() const
{
    return !m_store->hasDefinition() || m_store->definition().attrs.flag(QStringLiteral("readonly"));
}

// ---------------------------------------------------------------------------------------------
// Geometry and painting

PaintOptions DataView::screenOptions() const
{
    PaintOptions o;
    o.origin = QPointF(-horizontalScrollBar()->value(), 0);
    o.width = std::max(viewport()->width() + horizontalScrollBar()->value(), 1);
    o.height = std::max(viewport()->height(), 1);
    o.scrollY = verticalScrollBar()->value();
    o.printedText = printedText;
    return o;
}

QRect DataView::objectRect(const QString &objectName, long row) const
{
    return platform::dataview::objectRect(*m_store, screenOptions(), objectName, row).toRect();
}

long DataView::firstVisibleRow() const
{
    if (!m_store->hasDefinition() || m_store->rowCount() == 0)
        return 0;
    const ViewGeometry g(*m_store, 0, 0);
    const PaintPlan p = planPaint(*m_store, g, screenOptions());
    return p.firstLine < p.endLine ? p.firstLine * g.across() + 1 : 0;
}

long DataView::lastVisibleRow() const
{
    if (!m_store->hasDefinition() || m_store->rowCount() == 0)
        return 0;
    const ViewGeometry g(*m_store, 0, 0);
    const PaintPlan p = planPaint(*m_store, g, screenOptions());
    return p.firstLine < p.endLine ? std::min<long>(p.rows, p.endLine * g.across()) : 0;
}

void DataView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().base());
    if (m_store->hasDefinition())
        paintView(p, *m_store, screenOptions());
}

void DataView::updateScrollBars()
{
    if (!m_store->hasDefinition()) {
        verticalScrollBar()->setRange(0, 0);
        horizontalScrollBar()->setRange(0, 0);
        return;
    }
    // Fitted columns measure every row; a script that fills a shown store cell by cell (an
    // import, a copy) would have them measure all the rows again at each cell. The first changes
    // of one pass through the event loop are measured at once, so that what a window does right
    // after a retrieve sees the true widths; the rest of a longer run is measured once, after it.
    // Line heights and counts do not depend on the widths and are always right.
    const bool fitted = m_store->definition().attrs.flag(QStringLiteral("fitcolumns"));
    if (fitted && m_burstChanges++ == 0)
        QMetaObject::invokeMethod(this, &DataView::endChangeBurst, Qt::QueuedConnection);
    const bool measure = !fitted || m_burstChanges <= kMeasuredPerBurst;
    m_widthsStale = !measure;
    const ViewGeometry g = measure ? ViewGeometry(*m_store, 0, 0) : ViewGeometry(m_store->definition(), 0, 0);
    const qint64 lines = g.lineCount(m_store->rowCount());
    const qint64 detailArea = std::max(0, viewport()->height() - g.headerHeight() - g.footerHeight());
    const qint64 content = lines * g.lineHeight() + g.summaryHeight();
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(content - detailArea, 0, INT_MAX)));
    verticalScrollBar()->setSingleStep(g.lineHeight());
    verticalScrollBar()->setPageStep(int(std::max<qint64>(detailArea, g.lineHeight())));
    if (!measure)
        return;
    horizontalScrollBar()->setRange(0, std::max(0, g.contentWidth() - viewport()->width()));
    horizontalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
}

void DataView::endChangeBurst()
{
    m_burstChanges = 0;
    if (!m_widthsStale || !m_store->hasDefinition())
        return;
    updateScrollBars();
    syncEditor();
}

void DataView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    syncEditor();
}

void DataView::scrollContentsBy(int, int)
{
    viewport()->update();
    syncEditor();
}

void DataView::scrollToRow(long row)
{
    if (!m_store->hasDefinition() || row < 1 || row > m_store->rowCount())
        return;
    const ViewGeometry g(*m_store, 0, 0);
    const qint64 top = qint64(g.lineOf(row)) * g.lineHeight();
    const qint64 area = std::max(0, viewport()->height() - g.headerHeight() - g.footerHeight());
    const qint64 value = verticalScrollBar()->value();
    // A line taller than the view (a form on a control smaller than its band) is shown from its
    // top: scrolling to its end would move every field of it off its place.
    if (top < value || (g.lineHeight() > area && top > value))
        verticalScrollBar()->setValue(int(top));
    else if (g.lineHeight() <= area && top + g.lineHeight() > value + area)
        verticalScrollBar()->setValue(int(std::min<qint64>(INT_MAX, top + g.lineHeight() - area)));
}

// ---------------------------------------------------------------------------------------------
// Store changes

void DataView::storeChanged()
{
    if (m_inChange)
        return;
    m_inChange = true;
    updateScrollBars();
    ensureCurrent();
    syncEditor();
    viewport()->update();
    m_inChange = false;
}

// A view with rows always has a current row, and a current column where one can be edited.
void DataView::ensureCurrent()
{
    if (!m_store->hasDefinition())
        return;
    if (m_store->rowCount() > 0 && (m_store->getRow() < 1 || m_store->getRow() > m_store->rowCount()))
        m_store->setRow(std::clamp<long>(m_store->getRow(), 1, m_store->rowCount()));
    if (m_column > m_store->columnTotal())
        m_column = 0;
    if (m_column == 0) {
        const ViewDef &def = m_store->definition();
        int best = -1;
        for (int i = 0; i < def.objects.size(); ++i) {
            const ObjectDef &o = def.objects[i];
            const int t = o.attrs.integer(kTab);
            if (o.type() == ObjectKind::Column && t > 0 && (best < 0 || t < def.objects[best].attrs.integer(kTab)))
                best = i;
        }
        if (best >= 0)
            m_column = def.objects[best].column + 1;
    }
}

int DataView::focusObject(long row, int column) const
{
    if (!m_store->hasDefinition() || column < 1)
        return -1;
    const ViewDef &def = m_store->definition();
    const ViewGeometry g(def, 0, 0);  // which copy of an n-up line: fitted widths play no part
    const int copy = row > 0 ? g.copyOf(row) : 1;
    int fallback = -1;
    for (int i = 0; i < def.objects.size(); ++i) {
        const ObjectDef &o = def.objects[i];
        if (o.type() != ObjectKind::Column || o.column != column - 1)
            continue;
        if (g.objectCopy(o) == copy)
            return i;
        if (fallback < 0)
            fallback = i;
    }
    return g.across() > 1 ? -1 : fallback;
}

bool DataView::editable(int object, long row) const
{
    if (object < 0 || !isEnabled() || isReadOnly() || row < 1 || row > m_store->rowCount())
        return false;
    const ViewDef &def = m_store->definition();
    const ObjectDef &o = def.objects[object];
    if (o.type() != ObjectKind::Column || o.attrs.integer(kTab) <= 0)
        return false;
    if (def.columns[o.column].attrs.flag(QStringLiteral("edit.displayonly")))
        return false;
    return rowVisible(*m_store, o, row);
}

// ---------------------------------------------------------------------------------------------
// Focus

bool DataView::goTo(long row, int column)
{
    if (row < 1 || row > m_store->rowCount())
        return false;
    const long current = m_store->getRow();
    if (row == current && column == m_column)
        return true;
    if (acceptText() != 1)
        return false;
    if (row != current && rowFocusChanging && rowFocusChanging(current, row) != 0)
        return false;
    // The column first: the store's new row brings an editor at once, and it must be the one of
    // the item reached, not one of the old column that the focus would pass through.
    const bool columnMoved = column != m_column || row != current;
    m_column = column;
    if (row != current)
        m_store->setRow(row);
    scrollToRow(row);
    syncEditor();
    if (!m_editor && hasFocus())
        reportCurrentItem(*this);
    if (row != current && rowFocusChanged)
        rowFocusChanged(row);
    if (columnMoved && itemFocusChanged)
        itemFocusChanged(row, column);
    return true;
}

int DataView::setRow(long row)
{
    return goTo(row, m_column) ? 1 : -1;
}

int DataView::setColumn(int column)
{
    if (column < 1 || column > m_store->columnTotal())
        return -1;
    return goTo(std::max(1L, m_store->getRow()), column) ? 1 : -1;
}

int DataView::setColumn(const QString &column)
{
    return setColumn(m_store->column(column));
}

// The column objects that take the focus, in tab order.
QList<int> DataView::tabOrder() const
{
    const ViewDef &def = m_store->definition();
    QList<int> order;
    for (int i = 0; i < def.objects.size(); ++i)
        if (def.objects[i].type() == ObjectKind::Column && def.objects[i].attrs.integer(kTab) > 0)
            order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return def.objects[a].attrs.integer(kTab) < def.objects[b].attrs.integer(kTab); });
    return order;
}

// The row an object shows on a line (0-based): an n-up line shows each copy's row.
long DataView::rowOnLine(const ViewGeometry &g, const ObjectDef &o, long line)
{
    return g.across() > 1 ? line * g.across() + std::max(1, g.objectCopy(o)) : line + 1;
}

bool DataView::moveFocus(int direction)
{
    if (!m_store->hasDefinition() || m_store->rowCount() == 0)
        return false;
    const ViewDef &def = m_store->definition();
    const ViewGeometry g(*m_store, 0, 0);
    const QList<int> order = tabOrder();
    if (order.isEmpty())
        return false;
    const long row = std::max(1L, m_store->getRow());
    long line = g.lineOf(row);
    qsizetype at = order.indexOf(focusObject(row, m_column));
    const long lines = g.lineCount(m_store->rowCount());
    // Walk the tab order along the line, then on to the next (or previous) line; an n-up line
    // visits each copy's objects with that copy's row.
    for (qsizetype steps = 0; steps < (order.size() + 1) * 2; ++steps) {
        at += direction;
        if (at < 0 || at >= order.size()) {
            line += direction;
            if (line < 0 || line >= lines)
                return false;
            at = direction > 0 ? 0 : order.size() - 1;
        }
        const ObjectDef &o = def.objects[order[at]];
        const long target = rowOnLine(g, o, line);
        if (target <= m_store->rowCount() && editable(order[at], target))
            return goTo(target, o.column + 1);
    }
    return false;
}

bool DataView::edgeItem(int direction, long *row, int *column) const
{
    if (!m_store->hasDefinition() || m_store->rowCount() == 0)
        return false;
    const ViewDef &def = m_store->definition();
    const ViewGeometry g(*m_store, 0, 0);
    QList<int> order = tabOrder();
    if (direction < 0)
        std::reverse(order.begin(), order.end());
    const long lines = g.lineCount(m_store->rowCount());
    const long current = g.lineOf(std::max(1L, m_store->getRow()));
    // The current line first, then the whole view from its first (or last) line.
    auto onLine = [&](long line) {
        for (int object : order) {
            const ObjectDef &o = def.objects[object];
            const long target = rowOnLine(g, o, line);
            if (target <= m_store->rowCount() && editable(object, target)) {
                *row = target;
                *column = o.column + 1;
                return true;
            }
        }
        return false;
    };
    if (onLine(current))
        return true;
    for (long i = 0; i < lines; ++i)
        if (onLine(direction > 0 ? i : lines - 1 - i))
            return true;
    return false;
}

bool DataView::contains(const QWidget *widget) const
{
    // Parent by parent rather than isAncestorOf: a drop-down list is a window of its own.
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w == this)
            return true;
    return false;
}

bool DataView::leave(int direction)
{
    if (acceptText() != 1)
        return false;
    // The window's tab order, within the sheet or window the view stands on; a control inside
    // another view stands for that view.
    QWidget *scope = this;
    while (scope->parentWidget() && !scope->isWindow() && scope->windowType() != Qt::SubWindow)
        scope = scope->parentWidget();
    QWidget *w = this;
    for (int steps = 0; steps < 10000; ++steps) {
        w = direction > 0 ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == this)
            return false;
        if (contains(w) || !scope->isAncestorOf(w))
            continue;
        // Another view's editors stand in the chain wherever they were made: the view stands
        // for them at its own place.
        bool insideView = false;
        for (QWidget *p = w->parentWidget(); p && p != scope && !insideView; p = p->parentWidget())
            insideView = qobject_cast<DataView *>(p) != nullptr;
        if (insideView || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        w->setFocus(direction > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

void DataView::focusMoved(QWidget *old, QWidget *now)
{
    // One view's handling at a time: a view that refuses its text takes the focus back, and the
    // view it came from must not take that as losing the focus in turn.
    static bool handling = false;
    if (!loseFocus || handling || !old || !now || !contains(old) || contains(now))
        return;
    handling = true;
    loseFocus();
    handling = false;
}

void DataView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (!m_holdFocus)
        focusEditor(event->reason());
}

void DataView::focusEditor(Qt::FocusReason reason)
{
    if (!m_store->hasDefinition() || !isEnabled())
        return;
    long row = 0;
    int column = 0;
    const bool byTab = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    const bool onEditable = editable(focusObject(m_store->getRow(), m_column), m_store->getRow());
    // A click places the focus itself; anything else lands on an item that can be typed into.
    if ((byTab || (!onEditable && reason != Qt::MouseFocusReason))
        && edgeItem(reason == Qt::BacktabFocusReason ? -1 : 1, &row, &column))
        goTo(row, column);
    syncEditor();
    if (!m_editor || !hasFocus())
        return;
    // Selected first, so that the editor takes the focus with its text as it will stay.
    if (reason != Qt::PopupFocusReason)
        m_editor->selectAll();
    // Not as a click: that reason is how the editor knows a click of its own put the focus in it.
    m_editor->widget()->setFocus(reason == Qt::MouseFocusReason ? Qt::OtherFocusReason : reason);
}

bool DataView::moveRow(int delta)
{
    const long target = m_store->getRow() + delta * (m_store->hasDefinition() ? ViewGeometry(*m_store, 0, 0).across() : 1);
    if (target < 1 || target > m_store->rowCount())
        return false;
    return goTo(target, m_column);
}

bool DataView::moveAcross(int direction)
{
    const long row = m_store->getRow();
    if (!m_store->hasDefinition() || row < 1)
        return false;
    const QList<int> across = columnsAcross(m_store->definition());
    const qsizetype at = across.indexOf(focusObject(row, m_column));
    const qsizetype to = std::max<qsizetype>(at, 0) + direction;
    if (to < 0 || to >= across.size())
        return false;
    return goTo(row, m_store->definition().objects[across[to]].column + 1);
}

QList<int> columnsAcross(const ViewDef &def)
{
    QList<int> across;
    if (def.layout() != QLatin1String("grid"))
        return across;
    for (int i = 0; i < def.objects.size(); ++i) {
        const ObjectDef &o = def.objects[i];
        if (o.type() == ObjectKind::Column && o.band() == BandKind::Detail && o.attrs.number(QStringLiteral("width")) > 0)
            across << i;
    }
    std::stable_sort(across.begin(), across.end(), [&](int a, int b) {
        return def.objects[a].attrs.number(QStringLiteral("x")) < def.objects[b].attrs.number(QStringLiteral("x"));
    });
    return across;
}

// ---------------------------------------------------------------------------------------------
// The editor: made by ItemEditor for the column's edit style, kept while the item and its
// edit attributes stay, and reloaded from the store unless a person is typing in it.

QWidget *DataView::editor() const
{
    return m_editor ? m_editor->widget() : nullptr;
}

void DataView::destroyEditor()
{
    // An editor that goes with the focus leaves it to the view, not to the window's next control.
    if (m_editor && m_editor->widget() && m_editor->widget()->hasFocus()) {
        m_holdFocus = true;
        setFocus(Qt::OtherFocusReason);
        m_holdFocus = false;
    }
    m_editor.reset();
    m_refused = false;
    m_selectOnRelease = false;
    m_editObject = -1;
    m_editRow = 0;
    m_editIdentity = {};
    m_dirty = false;
}

DataView::EditorIdentity DataView::editorIdentity(int object, long row) const
{
    const ViewDef &def = m_store->definition();
    const ColumnDef &c = def.columns[def.objects[object].column];
    EditorIdentity identity{object, row, {}, std::nullopt};
    for (auto it = c.attrs.all().begin(); it != c.attrs.all().end(); ++it)
        if (it.key().startsWith(QLatin1String("edit")) || it.key() == QLatin1String("values") || it.key().startsWith(QLatin1String("dddw"))
            || it.key().startsWith(QLatin1String("checkbox")) || it.key().startsWith(QLatin1String("radiobuttons")))
            identity.editAttributes.insert(it.key(), it.value());
    if (const DataStore *child = m_store->loadedChild(c.name))
        identity.childRows = child->revision();
    return identity;
}

void DataView::syncEditor(bool forceRebuild)
{
    if (m_accepting)
        return;
    const long row = m_store->getRow();
    const int object = focusObject(row, m_column);
    if (!editable(object, row)) {
        destroyEditor();
        return;
    }
    const EditorIdentity identity = editorIdentity(object, row);
    if (forceRebuild || !m_editor || identity != m_editIdentity) {
        if (m_dirty && m_editor && m_editRow == row && m_editObject == object && !forceRebuild) {
            // A person is typing: keep the text, only follow the place.
        } else if (!forceRebuild && m_editor && identity.sameBesidesChildRows(m_editIdentity) && m_editor->refillChoices()) {
            // Only the drop-down's rows were read anew (a list read for the field as it is
            // reached): the editor keeps the focus, which a screen reader would otherwise hear
            // arrive a second time, and shows the new entries.
            m_editIdentity = identity;
            loadEditor();
        } else {
            // The focus goes from the old editor straight to the new one, shown where it edits,
            // its text loaded and selected: a screen reader hears one move, to a field that
            // reads what it holds, and not the view taking the focus in between.
            std::unique_ptr<ItemEditor> old = std::move(m_editor);
            const bool hadFocus = old && old->widget()->hasFocus();
            destroyEditor();
            buildEditor(object, row);
            m_editIdentity = identity;
            placeEditor();
            if (hadFocus || hasFocus()) {
                m_editor->selectAll();
                m_editor->widget()->setFocus();
            }
            old.reset();
            return;
        }
    } else if (!m_dirty) {
        loadEditor();
    }
    // Late in a long run of changes its place waits, with the widths, for the run's end.
    if (m_widthsStale)
        return;
    placeEditor();
}

void DataView::placeEditor()
{
    const QRect r = objectRect(m_store->definition().objects[m_editObject].name, m_editRow);
    const ViewGeometry g(*m_store, 0, 0);
    const QRect detail(0, g.headerHeight(), viewport()->width(), viewport()->height() - g.headerHeight() - g.footerHeight());
    if (r.isEmpty() || !detail.intersects(r)) {
        m_editor->widget()->hide();
    } else {
        m_editor->place(r);
        m_editor->widget()->show();
    }
}

void DataView::buildEditor(int object, long row)
{
    m_editObject = object;
    m_editRow = row;
    m_editor = ItemEditor::create(*m_store, object, viewport(), this);
    nameItemEditor(m_editor->widget(), row, object, accessibleCaption(*this, m_store->definition().objects[object].column + 1));
    m_editor->edited = [this] { editorEdited(); };
    loadEditor();
}

void DataView::loadEditor()
{
    if (!m_editor || m_editObject < 0)
        return;
    const ObjectDef &o = m_store->definition().objects[m_editObject];
    const QString before = m_editor->editText();
    m_editor->load(m_store->getItem(m_editRow, o.column + 1));
    m_dirty = false;
    m_refused = false;
    // A value that changes under the focus (a recomputation) is replaced by what is typed next.
    if (m_editor->widget()->hasFocus() && m_editor->editText() != before)
        m_editor->selectAll();
}

void DataView::editorEdited()
{
    if (!m_editor)
        return;
    m_dirty = true;
    m_refused = false;
    if (editChanged)
        editChanged(m_editRow, m_column, m_editor->editText());
}

int DataView::acceptText()
{
    if (!m_editor || m_accepting || m_editObject < 0)
        return 1;
    const int column = m_store->definition().objects[m_editObject].column + 1;
    if (const QString rule = m_editor->refusedKeys(); !rule.isEmpty()) {
        // The text lost a key (a sign, a point, a place too many): it reads as another figure
        // than the one typed and is never taken as it stands. The item keeps what it held and
        // the field shows it again, selected, for the amount to be typed anew. Said even when
        // the text did not change (a paste refused whole): not every workstation sounds a beep.
        m_accepting = true;
        ui::messageBox(QStringLiteral("操作提示"),
                       QStringLiteral("“%1”%2，您输入的内容中有未被接受的字符，请重新输入！").arg(columnCaption(column), rule));
        m_accepting = false;
        loadEditor();
        keepFocusForCorrection();
        return -1;
    }
    if (!m_dirty)
        return 1;
    m_accepting = true;
    const long row = m_editRow;
    QVariant value;
    QString text;
    const bool convertible = m_editor->value(&value, &text);
    const ColumnDef &c = m_store->definition().columns[column - 1];
    const bool required = c.attrs.flag(QStringLiteral("edit.required"));
    int rc = 1;
    if (!convertible || (required && value.isNull())) {
        rc = raiseItemError(row, column, text, false, value);
    } else if (c.type == ColType::Char
               && ui::refuseNonGbkEntry(columnCaption(column), text, c.attrs.flag(QStringLiteral("edit.password")))) {
        // Ahead of the window's own checks, whose messages could not name the character.
        rc = -1;
    } else {
        const int answer = itemChanged ? itemChanged(row, column, text) : 0;
        if (answer == 0) {
            m_dirty = false;
            rc = m_store->setItem(row, column, value) == 1 ? 1 : -1;
        } else if (answer == 2) {
            rc = -1;
        } else {
            rc = raiseItemError(row, column, text, true, value);
        }
    }
    m_accepting = false;
    if (rc == 1) {
        loadEditor();
    } else if (m_editor) {
        m_refused = m_dirty;
        keepFocusForCorrection();
    }
    return rc;
}

void DataView::keepFocusForCorrection()
{
    // Whatever was leaving the field (a key, a click, a command) stops here: the field has the
    // focus again, its text selected, so that the next key typed replaces what was refused. In a
    // window that a message box has just left, this is where the focus goes when it comes back.
    if (!m_editor)
        return;
    m_editor->selectAll();
    m_editor->widget()->setFocus(Qt::OtherFocusReason);
}

int DataView::raiseItemError(long row, int column, const QString &text, bool convertible, const QVariant &value)
{
    const int answer = itemError ? itemError(row, column, text) : 0;
    switch (answer) {
    case 2:  // accepted anyway, as far as the column's type can hold it
        if (convertible && m_store->setItem(row, column, value) == 1) {
            m_dirty = false;
            return 1;
        }
        return -1;
    case 3:  // rejected; the item keeps its value and the focus may move
        m_dirty = false;
        return 1;
    case 1:
        return -1;
    default:
        ui::messageBox(QStringLiteral("错误提示"), QStringLiteral("“%1”不是%2的有效值！").arg(text, columnCaption(column)),
                       ui::StopSign);
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Input

DataView::Hit DataView::hitTest(const QPoint &pos) const
{
    Hit hit;
    if (!m_store->hasDefinition())
        return hit;
    const ViewDef &def = m_store->definition();
    const ViewGeometry g(*m_store, 0, 0);
    const PaintOptions options = screenOptions();
    const PaintPlan p = planPaint(*m_store, g, options);
    if (pos.y() >= p.detailTop && pos.y() < p.detailBottom) {
        const long line = long(std::floor((pos.y() - p.lineTop0) / p.lineHeight));
        if (line >= p.firstLine && line < p.endLine) {
            hit.row = std::min<long>(p.rows, line * g.across() + 1);
            for (qsizetype i = def.objects.size() - 1; i >= 0; --i) {
                const ObjectDef &o = def.objects[i];
                if (o.band() != BandKind::Detail || o.type() == ObjectKind::Line)
                    continue;
                const int copy = g.objectCopy(o);
                const long row = copy == 0 ? line * g.across() + 1 : line * g.across() + copy;
                if (row > p.rows)
                    continue;
                if (platform::dataview::objectRect(*m_store, options, o.name, row).contains(pos) && rowVisible(*m_store, o, row)) {
                    hit.row = row;
                    hit.object = int(i);
                    break;
                }
            }
            return hit;
        }
    }
    for (qsizetype i = def.objects.size() - 1; i >= 0; --i) {
        const ObjectDef &o = def.objects[i];
        if (o.band() != BandKind::Detail
            && platform::dataview::objectRect(*m_store, options, o.name, 0).contains(pos)) {
            hit.object = int(i);
            break;
        }
    }
    return hit;
}

void DataView::mousePressEvent(QMouseEvent *event)
{
    // The press has given the view the focus already. If it does not hold it now, another view
    // refused to let it go (its pending text was refused, and it said so): the click is spent.
    if (window()->isActiveWindow() && !contains(QApplication::focusWidget()))
        return;
    setFocus(Qt::MouseFocusReason);
    const Hit hit = hitTest(event->position().toPoint());
    const QString name = hit.object >= 0 ? m_store->definition().objects[hit.object].name : QString();
    if (clicked && clicked(event->position().toPoint().x(), event->position().toPoint().y(), hit.row, name) != 0)
        return;
    if (hit.row < 1)
        return;
    int column = m_column;
    if (hit.object >= 0 && editable(hit.object, hit.row))
        column = m_store->definition().objects[hit.object].column + 1;
    goTo(hit.row, column);
    if (m_editor)
        m_editor->widget()->setFocus();
}

void DataView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const Hit hit = hitTest(event->position().toPoint());
    if (doubleClicked)
        doubleClicked(event->position().toPoint().x(), event->position().toPoint().y(), hit.row,
                      hit.object >= 0 ? m_store->definition().objects[hit.object].name : QString());
}

bool DataView::event(QEvent *e)
{
    // Tab belongs to the view's own columns before it moves on to the window's next control.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

bool DataView::viewportEvent(QEvent *e)
{
    // A value too wide for its box is drawn cut with a mark; resting the mouse on it reads it whole.
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const Hit hit = hitTest(help->pos());
        if (hit.object >= 0) {
            const long row = hit.row > 0 ? hit.row : std::max(1L, firstVisibleRow());
            const QString whole =
                cutText(*m_store, screenOptions(), m_store->definition().objects[hit.object].name, row);
            if (!whole.isEmpty()) {
                QToolTip::showText(help->globalPos(), whole, viewport());
                return true;
            }
        }
        QToolTip::hideText();
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void DataView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int direction =
            event->key() == Qt::Key_Backtab || (event->key() == Qt::Key_Tab && (event->modifiers() & Qt::ShiftModifier)) ? -1 : 1;
        // The text is judged before the focus moves at all: a text refused keeps the field, and
        // nothing after the refusal moves the focus on in its place.
        if (acceptText() != 1)
            return;
        if (!moveFocus(direction) && leave(direction))
            return;
        break;
    }
    case Qt::Key_Up:
        moveRow(-1);
        break;
    case Qt::Key_Down:
        moveRow(1);
        break;
    // A view that keeps the focus itself (a list, nothing in it typed into) is read cell by cell;
    // an editor's arrows that it leaves unused move nothing.
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (m_editor || !moveAcross(event->key() == Qt::Key_Left ? -1 : 1))
            event->ignore();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QAbstractScrollArea::keyPressEvent(event);
        break;
    default:
        // A command's key that neither the field nor any command took was meant for one all the
        // same (a window without that command, a hand used to another program's keys): the
        // text is given up as before a command, so that a refused one is told now rather than
        // stand behind a key that seemed to do nothing.
        if (m_editor && ui::isCommandKey(*event))
            acceptText();
        event->ignore();
        return;
    }
    if (m_editor)
        m_editor->widget()->setFocus();
}

bool DataView::eventFilter(QObject *watched, QEvent *event)
{
    // The wheel never changes a value: turned over an editor (a drop-down, focused or not) it is
    // left to what holds the field, which scrolls as it does over the rest of the view. A choice
    // changes by keys or in the opened list, whose own scrolling is not filtered here.
    if (event->type() == QEvent::Wheel) {
        event->ignore();
        return true;
    }
    // A click into the editor from elsewhere selects its text once the click has placed the caret.
    if (event->type() == QEvent::FocusIn)
        m_selectOnRelease = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
    else if (event->type() == QEvent::FocusOut)
        m_selectOnRelease = false;
    else if (event->type() == QEvent::MouseButtonRelease && std::exchange(m_selectOnRelease, false) && m_editor)
        m_editor->selectAll();
    if (event->type() != QEvent::KeyPress || !m_editor)
        return QAbstractScrollArea::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    switch (k->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        keyPressEvent(k);
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_editor->ownsArrowKeys())
            break;
        if (!m_editor->step(k->key() == Qt::Key_Up ? 1 : -1))
            keyPressEvent(k);
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (m_editor->ownsPagingKeys())
            break;
        // Unused, the key goes on to the view and what holds it, as a key the field ignores.
        k->ignore();
        return true;
    default:
        break;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void DataView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        syncEditor(true);
}

} // namespace platform::dataview
