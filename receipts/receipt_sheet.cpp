#include "receipts/receipt_sheet.h"

#include "platform/dataview/view.h"
#include "platform/dataview/view_accessible.h"
#include "platform/ui/controls.h"
#include "platform/ui/units.h"
#include "receipts/receipt_print.h"
#include "receipts/receipt_shape.h"

#include <QApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>

namespace receipts {

using platform::dataview::DataView;

SheetLayout layoutSheet(QSize window, const ButtonRow &row)
{
    const int W = window.width();
    const int H = window.height();
    SheetLayout l;
    l.st_1 = QRect(14, 8, W - 60, H - 270);
    const int formWidth = l.st_1.width() < kFormFullSize.width() ? l.st_1.width() - 20 : kFormFullSize.width();
    const int formHeight = l.st_1.height() < kFormFullSize.height() ? l.st_1.height() - 20 : kFormFullSize.height();
    const int formX = int(l.st_1.x() + (l.st_1.width() - formWidth) * 0.5);
    const int formY = int(l.st_1.y() + (l.st_1.height() - formHeight) * 0.5);
    l.dw_1 = QRect(formX, formY, formWidth, formHeight);
    l.dw_2 = QRect(QPoint(formX + 192, formY + 850), kGridSize);
    const int buttonY = l.st_1.y() + l.st_1.height() + 20;
    int x = W - kButtonSize.width() - 60;
    for (int i = 0; i < row.count; ++i) {
        l.buttons.emplace_back(QPoint(x, buttonY), kButtonSize);
        x -= kButtonSize.width() + row.spacing;
    }
    // QRect cannot hold a width below zero faithfully: setWidth keeps the number as given.
    l.ole_bottomson = QRect(l.st_1.x(), l.st_1.y() + l.st_1.height(), 0, kPaneHeight);
    l.ole_bottomson.setWidth(W - row.count * kButtonSize.width() - row.paneAllowance - 914);
    return l;
}

// ---------------------------------------------------------------------------------------------
// The form's pane. The form and the grid lie on a contents widget whose origin is the sheet's
// origin: the contents sit at minus the pane's own place, less what is scrolled.

FormPane::FormPane(QWidget *sheet, DataView *form, DataView *grid)
    : QAbstractScrollArea(sheet), m_contents(new QWidget(viewport())), m_form(form), m_grid(grid)
{
    setObjectName(QStringLiteral("formPane"));
    setFrameShape(QFrame::NoFrame);
    // The pane is no stop of the tab order: the keys go from the form to the grid and on.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    m_contents->setObjectName(QStringLiteral("formContents"));
    for (DataView *view : {form, grid}) {
        view->setParent(m_contents);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        view->show();
    }
    grid->raise();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
}

void FormPane::place(const SheetLayout &l)
{
    const QRect formPlace = platform::ui::unitsToPixels(l.dw_1);
    m_origin = formPlace.topLeft();
    m_formSize = platform::ui::unitsToPixels(kFormFullSize);
    setGeometry(formPlace);
    platform::ui::place(m_form, l.dw_1.x(), l.dw_1.y(), kFormFullSize.width(), kFormFullSize.height());
    platform::ui::place(m_grid, l.dw_2.x(), l.dw_2.y(), l.dw_2.width(), l.dw_2.height());
    m_contents->resize(m_origin.x() + m_formSize.width(), m_origin.y() + m_formSize.height());
    updateRanges();
    placeContents();
}

void FormPane::updateRanges()
{
    // Reckoned from the pane's whole room, not from the viewport as it stands: bars shown by an
    // earlier, smaller layout take room from the viewport, and would keep themselves shown over a
    // form that now fits. A bar is there only where the form is larger than the room left beside
    // the other bar, if that one is needed.
    const QSize room = maximumViewportSize();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool across = m_formSize.width() > room.width();
    bool down = m_formSize.height() > room.height() - (across ? bar : 0);
    across = across || m_formSize.width() > room.width() - (down ? bar : 0);
    const QSize view(room.width() - (down ? bar : 0), room.height() - (across ? bar : 0));
    horizontalScrollBar()->setRange(0, across ? std::max(0, m_formSize.width() - view.width()) : 0);
    horizontalScrollBar()->setPageStep(std::max(1, view.width()));
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setRange(0, down ? std::max(0, m_formSize.height() - view.height()) : 0);
    verticalScrollBar()->setPageStep(std::max(1, view.height()));
    verticalScrollBar()->setSingleStep(16);
}

void FormPane::placeContents()
{
    m_contents->move(-m_origin - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void FormPane::ensureVisible(const QRect &area)
{
    // A little of the form around the field shows with it, where the pane has room for it.
    static constexpr int margin = 8;
    const QRect r = area.translated(-m_origin);
    auto bring = [](QScrollBar *bar, int start, int end, int view) {
        const int slack = std::clamp((view - (end - start)) / 2, 0, margin);
        int value = bar->value();
        if (end + slack > value + view)
            value = end + slack - view;
        if (start - slack < value)
            value = start - slack;
        bar->setValue(value);
    };
    bring(horizontalScrollBar(), r.left(), r.left() + r.width(), viewport()->width());
    bring(verticalScrollBar(), r.top(), r.top() + r.height(), viewport()->height());
}

void FormPane::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
    placeContents();
    showFocusedField();
}

void FormPane::scrollContentsBy(int, int)
{
    placeContents();
}

// The field that has the focus is one of the views' editors (or a part of one): the editor is
// followed until the focus leaves it, since the view builds an editor, gives it the focus and only
// then puts it on its field.
void FormPane::focusMoved(QWidget *now)
{
    for (QWidget *followed : {m_field.data(), m_focus.data()})
        if (followed)
            followed->removeEventFilter(this);
    m_field = nullptr;
    m_focus = nullptr;
    m_paging = false;
    for (DataView *view : {m_form, m_grid}) {
        QWidget *editor = view->editor();
        if (now && editor && (editor == now || editor->isAncestorOf(now)))
            m_field = editor;
    }
    if (!m_field)
        return;
    m_focus = now;
    m_field->installEventFilter(this);
    if (m_focus != m_field)
        m_focus->installEventFilter(this);
    showFocusedField();
}

void FormPane::showFocusedField()
{
    if (!m_field || !m_field->isVisible())
        return;
    ensureVisible(QRect(m_field->mapTo(m_contents, QPoint(0, 0)), m_field->size()));
}

namespace {

// The keys that page through what a scroll area shows, and those that take it to its start or
// end: a view would scroll its own contents by them, once its field has not used them.
bool pagingKey(const QKeyEvent *key)
{
    return key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
}
bool scrollingKey(const QKeyEvent *key)
{
    return pagingKey(key) || key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
}

} // namespace

bool FormPane::eventFilter(QObject *watched, QEvent *event)
{
    // The field comes into view as it is placed, and again at each key it takes: a key typed after
    // the sheet was scrolled away from the field (a correction after a refusal) goes into a field
    // in view. Only the keys that page on through the sheet leave it where they paged it.
    const bool placed = event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show;
    auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
    if (watched && watched == m_focus && key) {
        m_paging = m_paging && pagingKey(key);
        if (!m_paging)
            showFocusedField();
    } else if (watched && watched == m_field && placed) {
        showFocusedField();
    } else if (key && (watched == m_form || watched == m_grid) && scrollingKey(key)) {
        // A view scrolled inside itself would move its fields off the sheet's boxes (the form's
        // contents a band lower than the grid): the key the field left pages the sheet, the form
        // and the grid together, or does nothing where the sheet takes no such key.
        key->accept();
        keyPressEvent(key);
        m_paging = pagingKey(key) && key->isAccepted();
        return true;
    } else if (event->type() == QEvent::Wheel && (watched == m_form->viewport() || watched == m_grid->viewport())) {
        // The wheel over the form or the grid moves the sheet, as it does over the pane.
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

SheetLayout placeSheet(const SheetControls &controls, QSize window, const ButtonRow &row)
{
    const SheetLayout l = layoutSheet(window, row);
    // A pane of no width or less is simply not shown.
    auto put = [](QWidget *w, const QRect &r) { platform::ui::place(w, r.x(), r.y(), std::max(r.width(), 0), r.height()); };
    put(controls.st_1, l.st_1);
    controls.form->place(l);
    for (std::size_t i = 0; i < controls.buttons.size() && i < l.buttons.size(); ++i)
        put(controls.buttons[i], l.buttons[i]);
    put(controls.ole_bottomson, l.ole_bottomson);
    return l;
}

void showReceiptViews(DataView &form, DataView &grid)
{
    QHash<QString, QString> captions{
        {QStringLiteral("xlh"), QStringLiteral("业务流水号")}, {QStringLiteral("shbzh"), QStringLiteral("社会保障号")},
        {QStringLiteral("blh"), QStringLiteral("病历号")},     {QStringLiteral("zyks"), QStringLiteral("住院科室")},
        {QStringLiteral("zyh"), QStringLiteral("住院号")},     {QStringLiteral("yylx"), QStringLiteral("医院类型")},
        {QStringLiteral("xm"), QStringLiteral("姓名")},        {QStringLiteral("jsfs"), QStringLiteral("结算方式")},
        {QStringLiteral("shy"), QStringLiteral("审核员")},     {QStringLiteral("ys"), QStringLiteral("医生")},
        {QStringLiteral("ybje"), QStringLiteral("医保统筹/公医记帐")}, {QStringLiteral("grje"), QStringLiteral("个人缴费")},
        {QStringLiteral("yjje"), QStringLiteral("已预收")},    {QStringLiteral("bsje"), QStringLiteral("补收")},
        {QStringLiteral("ylzl"), QStringLiteral("收费类别")},  {QStringLiteral("lx"), QStringLiteral("就诊类型")},
    };
    // Each box by the unit written after it; the first box's 拾 stands for 拾万.
    const QStringList units{QStringLiteral("拾万"), QStringLiteral("万"), QStringLiteral("仟"), QStringLiteral("佰"),
                            QStringLiteral("拾"),   QStringLiteral("元"), QStringLiteral("角"), QStringLiteral("分")};
    for (int box = 1; box <= kNumeralBoxes; ++box)
        captions.insert(numeralBox(box), QStringLiteral("大写") + units.at(box - 1));
    form.setColumnCaptions(captions);
    form.setAccessibleName(QStringLiteral("医疗收据"));
    // The total is told as it changes, so that the cashier hears it after an amount without
    // going to it.
    platform::dataview::announceChanges(form, {QStringLiteral("compute_3")});
    grid.setColumnCaptions({{QStringLiteral("sfxm2"), QStringLiteral("收费项目")}, {QStringLiteral("je"), QStringLiteral("金额")}});
    grid.setAccessibleName(QStringLiteral("收费项目明细"));
    form.printedText = formNamesAsPrinted(form.store());
    grid.printedText = gridNamesAsPrinted(grid.store());
}

void readFormLists(platform::dataview::DataStore &form)
{
    for (const char *column : {"zyks", "jsfs", "shy", "ys", "yylx"})
        form.retrieveChild(QString::fromLatin1(column), {});
}

} // namespace receipts
