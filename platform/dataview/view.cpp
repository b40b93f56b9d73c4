#include "platform/dataview/view.h"

#include "platform/dataview/format.h"
#include "platform/dataview/mask.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/painter_layout.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace platform::dataview {

namespace {

const QString kTab = QStringLiteral("tabsequence");

bool isFixedMaskChar(QChar c)
{
    static const QString letters = QStringLiteral("#0ax!ymdhsYMDHS,.");
    return !letters.contains(c);
}

// What a person may type under an edit mask. Fixed characters of a date or positional mask are
// filled in as the typing reaches them, so "20240102" becomes "2024-01-02".
class MaskValidator : public QValidator {
public:
    MaskValidator(const MaskSpec &spec, QObject *parent) : QValidator(parent), m_spec(spec) {}

    State validate(QString &input, int &pos) const override
    {
        if (maskAccepts(m_spec, input))
            return Acceptable;
        if (m_spec.kind != MaskSpec::Kind::Numeric) {
            QString filled = input;
            int at = pos;
            for (int i = 0; i < filled.size() && i < m_spec.mask.size(); ++i) {
                const QChar m = m_spec.mask.at(i);
                if (isFixedMaskChar(m) && filled.at(i) != m) {
                    filled.insert(i, m);
                    if (i < at)
                        ++at;
                }
            }
            if (filled.size() <= m_spec.mask.size() && maskAccepts(m_spec, filled)) {
                input = filled;
                pos = at;
                return Acceptable;
            }
        }
        return Invalid;
    }

private:
    MaskSpec m_spec;
};

QString editStyle(const ColumnDef &c)
{
    const QString s = c.attrs.get(QStringLiteral("edit.style")).toLower();
    return s.isEmpty() ? QStringLiteral("edit") : s;
}

// Database errors that no window handles are shown as a stop box: the store itself has no screen.
const bool defaultReporterInstalled = [] {
    auto &reporter = DataStore::defaultErrorReporter();
    if (!reporter)
        reporter = [](const DbError &e) {
            ui::messageBox(QStringLiteral("DataWindow Error"),
                           QStringLiteral("Database error %1:\n%2").arg(e.code).arg(e.text), ui::StopSign);
        };
    return true;
}();

} // namespace

DataView::DataView(QWidget *parent) : QAbstractScrollArea(parent), m_own(std::make_unique<DataStore>())
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    attach(m_own.get());
}

DataView::~DataView()
{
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

long DataView::retrieve(const QVariantList &arguments)
{
    destroyEditor();
    return m_store->retrieve(arguments);
}

QString DataView::getColumnName() const
{
    return m_column > 0 ? m_store->columnName(m_column) : QString();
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
    const ViewGeometry g(m_store->definition(), 0, 0);
    const PaintPlan p = planPaint(*m_store, g, screenOptions());
    return p.firstLine < p.endLine ? p.firstLine * g.across() + 1 : 0;
}

long DataView::lastVisibleRow() const
{
    if (!m_store->hasDefinition() || m_store->rowCount() == 0)
        return 0;
    const ViewGeometry g(m_store->definition(), 0, 0);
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
    const ViewGeometry g(m_store->definition(), 0, 0);
    const qint64 lines = g.lineCount(m_store->rowCount());
    const qint64 detailArea = std::max(0, viewport()->height() - g.headerHeight() - g.footerHeight());
    const qint64 content = lines * g.lineHeight() + g.summaryHeight();
    verticalScrollBar()->setRange(0, int(std::clamp<qint64>(content - detailArea, 0, INT_MAX)));
    verticalScrollBar()->setSingleStep(g.lineHeight());
    verticalScrollBar()->setPageStep(int(std::max<qint64>(detailArea, g.lineHeight())));
    horizontalScrollBar()->setRange(0, std::max(0, g.contentWidth() - viewport()->width()));
    horizontalScrollBar()->setSingleStep(16);
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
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
    const ViewGeometry g(m_store->definition(), 0, 0);
    const qint64 top = qint64(g.lineOf(row)) * g.lineHeight();
    const qint64 area = std::max(0, viewport()->height() - g.headerHeight() - g.footerHeight());
    const qint64 value = verticalScrollBar()->value();
    if (top < value)
        verticalScrollBar()->setValue(int(top));
    else if (top + g.lineHeight() > value + area)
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
            if (o.kind == QLatin1String("column") && t > 0 && (best < 0 || t < def.objects[best].attrs.integer(kTab)))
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
    const ViewGeometry g(def, 0, 0);
    const int copy = row > 0 ? g.copyOf(row) : 1;
    int fallback = -1;
    for (int i = 0; i < def.objects.size(); ++i) {
        const ObjectDef &o = def.objects[i];
        if (o.kind != QLatin1String("column") || o.column != column - 1)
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
    if (o.kind != QLatin1String("column") || o.attrs.integer(kTab) <= 0)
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
    if (row != current) {
        if (rowFocusChanging && rowFocusChanging(current, row) != 0)
            return false;
        m_store->setRow(row);
    }
    const bool columnMoved = column != m_column || row != current;
    m_column = column;
    scrollToRow(row);
    syncEditor();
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

bool DataView::moveFocus(int direction)
{
    if (!m_store->hasDefinition() || m_store->rowCount() == 0)
        return false;
    const ViewDef &def = m_store->definition();
    const ViewGeometry g(def, 0, 0);
    QList<int> order;
    for (int i = 0; i < def.objects.size(); ++i)
        if (def.objects[i].kind == QLatin1String("column") && def.objects[i].attrs.integer(kTab) > 0)
            order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return def.objects[a].attrs.integer(kTab) < def.objects[b].attrs.integer(kTab); });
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
        const int copy = g.objectCopy(o);
        const long target = g.across() > 1 ? line * g.across() + std::max(1, copy) : line + 1;
        if (target <= m_store->rowCount() && editable(order[at], target))
            return goTo(target, o.column + 1);
    }
    return false;
}

bool DataView::moveRow(int delta)
{
    const long target = m_store->getRow() + delta * (m_store->hasDefinition() ? ViewGeometry(m_store->definition(), 0, 0).across() : 1);
    if (target < 1 || target > m_store->rowCount())
        return false;
    return goTo(target, m_column);
}

// ---------------------------------------------------------------------------------------------
// The editor

void DataView::destroyEditor()
{
    if (m_editor) {
        m_editor->removeEventFilter(this);
        delete m_editor.data();
    }
    m_editor = nullptr;
    m_kind = EditorKind::None;
    m_editObject = -1;
    m_editRow = 0;
    m_editConfig.clear();
    m_dirty = false;
}

QString DataView::editorConfig(int object, long row) const
{
    const ViewDef &def = m_store->definition();
    const ObjectDef &o = def.objects[object];
    const ColumnDef &c = def.columns[o.column];
    QStringList parts{QString::number(object), QString::number(row)};
    for (auto it = c.attrs.all().begin(); it != c.attrs.all().end(); ++it)
        if (it.key().startsWith(QLatin1String("edit")) || it.key() == QLatin1String("values") || it.key().startsWith(QLatin1String("dddw"))
            || it.key().startsWith(QLatin1String("checkbox")) || it.key().startsWith(QLatin1String("radiobuttons")))
            parts << it.key() + QLatin1Char('=') + it.value();
    if (const DataStore *child = m_store->loadedChild(c.name))
        parts << QString::number(child->revision());
    return parts.join(QLatin1Char('\x1f'));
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
    const QString config = editorConfig(object, row);
    if (forceRebuild || !m_editor || config != m_editConfig) {
        if (m_dirty && m_editor && m_editRow == row && m_editObject == object && !forceRebuild) {
            // A person is typing: keep the text, only follow the place.
        } else {
            const bool hadFocus = m_editor && m_editor->hasFocus();
            destroyEditor();
            buildEditor(object, row);
            m_editConfig = config;
            if (hadFocus || hasFocus())
                m_editor->setFocus();
        }
    } else if (!m_dirty) {
        loadEditor();
    }
    const QRect r = objectRect(m_store->definition().objects[object].name, row);
    const ViewGeometry g(m_store->definition(), 0, 0);
    const QRect detail(0, g.headerHeight(), viewport()->width(), viewport()->height() - g.headerHeight() - g.footerHeight());
    if (r.isEmpty() || !detail.intersects(r)) {
        m_editor->hide();
    } else {
        m_editor->setGeometry(r);
        m_editor->show();
    }
}

void DataView::buildEditor(int object, long row)
{
    const ViewDef &def = m_store->definition();
    const ObjectDef &o = def.objects[object];
    const ColumnDef &c = def.columns[o.column];
    const QString s = editStyle(c);
    m_editObject = object;
    m_editRow = row;
    QWidget *w = nullptr;
    if (s == QLatin1String("ddlb") || s == QLatin1String("dddw")) {
        auto *combo = new QComboBox(viewport());
        if (s == QLatin1String("ddlb")) {
            for (const CodeEntry &e : parseCodeTable(c.attrs.get(QStringLiteral("values")))) {
                QVariant stored;
                if (!m_store->convertForColumn(o.column + 1, e.stored, &stored))
                    stored = e.stored;
                combo->addItem(e.shown, stored);
            }
        } else if (DataStore *child = m_store->child(c.name)) {
            const int dc = child->column(c.attrs.get(QStringLiteral("dddw.datacolumn")));
            const int sc = child->column(c.attrs.get(QStringLiteral("dddw.displaycolumn")));
            for (long r = 1; dc > 0 && sc > 0 && r <= child->rowCount(); ++r)
                combo->addItem(generalText(child->getItem(r, sc)), child->getItem(r, dc));
        }
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { editorEdited(); });
        m_kind = EditorKind::Combo;
        w = combo;
    } else if (s == QLatin1String("checkbox")) {
        auto *box = new QCheckBox(c.attrs.get(QStringLiteral("checkbox.text")), viewport());
        connect(box, &QCheckBox::toggled, this, [this] { editorEdited(); });
        m_kind = EditorKind::Check;
        w = box;
    } else if (s == QLatin1String("radiobuttons")) {
        auto *panel = new QWidget(viewport());
        auto *layout = new QHBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *group = new QButtonGroup(panel);
        int id = 0;
        for (const CodeEntry &e : parseCodeTable(c.attrs.get(QStringLiteral("values")))) {
            auto *b = new QRadioButton(e.shown, panel);
            b->setProperty("stored", e.stored);
            b->installEventFilter(this);
            group->addButton(b, id++);
            layout->addWidget(b);
        }
        connect(group, &QButtonGroup::idToggled, this, [this](int, bool on) {
            if (on)
                editorEdited();
        });
        panel->setFocusProxy(group->buttons().value(0));
        m_kind = EditorKind::Radio;
        w = panel;
    } else {
        auto *edit = new QLineEdit(viewport());
        edit->setFrame(false);
        if (c.attrs.flag(QStringLiteral("edit.password")))
            edit->setEchoMode(QLineEdit::Password);
        if (s == QLatin1String("editmask"))
            edit->setValidator(new MaskValidator(parseMask(c.attrs.get(QStringLiteral("editmask.mask"))), edit));
        switch (o.attrs.integer(QStringLiteral("alignment"))) {
        case 1: edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
        case 2: edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
        default: break;
        }
        connect(edit, &QLineEdit::textEdited, this, [this] {
            limitText();
            editorEdited();
        });
        m_kind = EditorKind::Line;
        w = edit;
    }
    m_editor = w;
    w->installEventFilter(this);
    loadEditor();
}

void DataView::loadEditor()
{
    if (!m_editor || m_editObject < 0)
        return;
    const ViewDef &def = m_store->definition();
    const ObjectDef &o = def.objects[m_editObject];
    const ColumnDef &c = def.columns[o.column];
    const QVariant v = m_store->getItem(m_editRow, o.column + 1);
    m_loading = true;
    switch (m_kind) {
    case EditorKind::Line: {
        auto *edit = static_cast<QLineEdit *>(m_editor.data());
        QString text;
        if (editStyle(c) == QLatin1String("editmask"))
            text = maskText(parseMask(c.attrs.get(QStringLiteral("editmask.mask"))), v);
        else if (c.attrs.has(QStringLiteral("edit.format")))
            text = formatValue(v, c.attrs.get(QStringLiteral("edit.format")));
        else
            text = generalText(v);
        if (edit->text() != text)
            edit->setText(text);
        break;
    }
    case EditorKind::Combo: {
        auto *combo = static_cast<QComboBox *>(m_editor.data());
        int index = -1;
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i) == v || sameValue(v, generalText(combo->itemData(i))))
                index = i;
        combo->setCurrentIndex(index);
        break;
    }
    case EditorKind::Check:
        static_cast<QCheckBox *>(m_editor.data())->setChecked(sameValue(v, c.attrs.get(QStringLiteral("checkbox.on"))));
        break;
    case EditorKind::Radio:
        for (QRadioButton *b : m_editor->findChildren<QRadioButton *>())
            b->setChecked(sameValue(v, b->property("stored").toString()));
        break;
    case EditorKind::None:
        break;
    }
    m_loading = false;
    m_dirty = false;
}

void DataView::editorEdited()
{
    if (m_loading || !m_editor)
        return;
    m_dirty = true;
    if (editChanged) {
        QVariant value;
        QString text;
        editorValue(&value, &text);
        if (m_kind == EditorKind::Line)
            text = static_cast<QLineEdit *>(m_editor.data())->text();
        editChanged(m_editRow, m_column, text);
    }
}

// The byte limit counts GBK bytes; what was just typed or pasted is cut back to whole
// characters, so a Chinese character never half fits.
void DataView::limitText()
{
    if (m_kind != EditorKind::Line || m_editObject < 0)
        return;
    const ColumnDef &c = m_store->definition().columns[m_store->definition().objects[m_editObject].column];
    const int limit = c.attrs.integer(QStringLiteral("edit.limit"));
    auto *edit = static_cast<QLineEdit *>(m_editor.data());
    QString t = edit->text();
    if (limit <= 0 || text::gbkLength(t) <= limit)
        return;
    int cursor = edit->cursorPosition();
    while (cursor > 0 && text::gbkLength(t) > limit) {
        const int n = cursor >= 2 && t.at(cursor - 1).isLowSurrogate() && t.at(cursor - 2).isHighSurrogate() ? 2 : 1;
        t.remove(cursor - n, n);
        cursor -= n;
    }
    if (text::gbkLength(t) > limit)
        t = text::leftBytes(t, limit);
    edit->setText(t);
    edit->setCursorPosition(std::min<int>(cursor, int(t.size())));
}

void DataView::spin(int direction)
{
    const ColumnDef &c = m_store->definition().columns[m_store->definition().objects[m_editObject].column];
    SpinRange range;
    if (!c.attrs.flag(QStringLiteral("editmask.spin")) || !parseSpinRange(c.attrs.get(QStringLiteral("editmask.spinrange")), &range))
        return;
    auto *edit = static_cast<QLineEdit *>(m_editor.data());
    const MaskSpec spec = parseMask(c.attrs.get(QStringLiteral("editmask.mask")));
    bool ok = false;
    const QVariant v = maskValue(spec, edit->text(), &ok);
    const double next = clampStep(v.isNull() ? range.min - (direction > 0 ? range.step : 0) : v.toDouble(), direction, range);
    edit->setText(maskText(spec, next));
    editorEdited();
}

bool DataView::editorValue(QVariant *value, QString *text) const
{
    const ViewDef &def = m_store->definition();
    const ObjectDef &o = def.objects[m_editObject];
    const ColumnDef &c = def.columns[o.column];
    const int column = o.column + 1;
    switch (m_kind) {
    case EditorKind::Line: {
        *text = static_cast<QLineEdit *>(m_editor.data())->text();
        if (editStyle(c) == QLatin1String("editmask")) {
            bool ok = false;
            *value = maskValue(parseMask(c.attrs.get(QStringLiteral("editmask.mask"))), *text, &ok);
            return ok && m_store->convertForColumn(column, *value, value);
        }
        if (text->isEmpty() && c.type != ColType::Char) {
            *value = QVariant();
            return true;
        }
        if (c.attrs.has(QStringLiteral("edit.format")) && c.type != ColType::Char) {
            bool ok = false;
            *value = maskValue(parseMask(c.attrs.get(QStringLiteral("edit.format"))), *text, &ok);
            if (ok && m_store->convertForColumn(column, *value, value))
                return true;
        }
        return m_store->convertForColumn(column, isNumeric(c.type) ? QString(*text).remove(QLatin1Char(',')).trimmed() : *text, value);
    }
    case EditorKind::Combo: {
        const auto *combo = static_cast<const QComboBox *>(m_editor.data());
        *value = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
        *text = generalText(*value);
        return m_store->convertForColumn(column, *value, value);
    }
    case EditorKind::Check:
        *text = c.attrs.get(static_cast<const QCheckBox *>(m_editor.data())->isChecked() ? QStringLiteral("checkbox.on")
                                                                                          : QStringLiteral("checkbox.off"));
        return m_store->convertForColumn(column, *text, value);
    case EditorKind::Radio:
        text->clear();
        for (const QRadioButton *b : m_editor->findChildren<QRadioButton *>())
            if (b->isChecked())
                *text = b->property("stored").toString();
        if (text->isEmpty()) {
            *value = QVariant();
            return true;
        }
        return m_store->convertForColumn(column, *text, value);
    case EditorKind::None:
        break;
    }
    return false;
}

int DataView::acceptText()
{
    if (!m_editor || !m_dirty || m_accepting || m_editObject < 0)
        return 1;
    m_accepting = true;
    const long row = m_editRow;
    const int column = m_store->definition().objects[m_editObject].column + 1;
    QVariant value;
    QString text;
    const bool convertible = editorValue(&value, &text);
    const bool required = m_store->definition().columns[column - 1].attrs.flag(QStringLiteral("edit.required"));
    int rc = 1;
    if (!convertible || (required && value.isNull())) {
        rc = raiseItemError(row, column, text, false, value);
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
    if (rc == 1)
        loadEditor();
    else if (m_editor)
        m_editor->setFocus();
    return rc;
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
        ui::messageBox(QStringLiteral("Data view error"),
                       QStringLiteral("The value \"%1\" is not valid for %2.").arg(text, m_store->columnName(column)), ui::StopSign);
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
    const ViewGeometry g(def, 0, 0);
    const PaintOptions options = screenOptions();
    const PaintPlan p = planPaint(*m_store, g, options);
    if (pos.y() >= p.detailTop && pos.y() < p.detailBottom) {
        const long line = long(std::floor((pos.y() - p.lineTop0) / p.lineHeight));
        if (line >= p.firstLine && line < p.endLine) {
            hit.row = std::min<long>(p.rows, line * g.across() + 1);
            for (qsizetype i = def.objects.size() - 1; i >= 0; --i) {
                const ObjectDef &o = def.objects[i];
                if (ViewGeometry::bandOf(o) != QLatin1String("detail") || o.kind == QLatin1String("line"))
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
        if (ViewGeometry::bandOf(o) != QLatin1String("detail")
            && platform::dataview::objectRect(*m_store, options, o.name, 0).contains(pos)) {
            hit.object = int(i);
            break;
        }
    }
    return hit;
}

void DataView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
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
        m_editor->setFocus();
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

void DataView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
        moveFocus(event->modifiers() & Qt::ShiftModifier ? -1 : 1);
        break;
    case Qt::Key_Backtab:
        moveFocus(-1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveFocus(1);
        break;
    case Qt::Key_Up:
        moveRow(-1);
        break;
    case Qt::Key_Down:
        moveRow(1);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QAbstractScrollArea::keyPressEvent(event);
        break;
    default:
        event->ignore();
        return;
    }
    if (m_editor)
        m_editor->setFocus();
}

bool DataView::eventFilter(QObject *watched, QEvent *event)
{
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
        if (m_kind == EditorKind::Line) {
            const ColumnDef &c = m_store->definition().columns[m_store->definition().objects[m_editObject].column];
            if (c.attrs.flag(QStringLiteral("editmask.spin")))
                spin(k->key() == Qt::Key_Up ? 1 : -1);
            else
                keyPressEvent(k);
            return true;
        }
        break;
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
