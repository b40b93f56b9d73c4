#include "dataedit/w_dataeditsimp.h"

#include "dataedit/key_filter.h"
#include "platform/dataview/definition.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "utility/dwedit.h"
#include "utility/dwlist.h"
#include "utility/globals.h"

#include <QLabel>
#include <QPalette>
#include <QShortcut>

#include <algorithm>
#include <utility>

using namespace platform::ui;
using platform::dataview::Buffer;
using platform::dataview::DataStore;
using platform::dataview::DataView;
using platform::dataview::DbError;
using platform::dataview::Status;
using platform::dataview::toQColor;

namespace {

const QString kPrompt = QStringLiteral("操作提示");
const QString kUnsaved = QStringLiteral("您已经对数据进行了修改，是否正行保存？");
const QColor kGreyText(128, 128, 128);

constexpr int kButtonY = 12;
constexpr int kButtonHeight = 132;
constexpr int kButtonWidth = 357;  // the button's own width

bool blank(const QString &s) { return s.trimmed().isEmpty(); }

// Puts the input focus into the first field of the current row that takes typing, by the form's
// tab order; a form without such a field gets the focus itself.
void focusFirstField(DataView *dw)
{
    const DataStore &store = dw->store();
    if (!store.hasDefinition())
        return;
    const auto &objects = store.definition().objects;
    QList<int> order;  // data columns, 1-based, by tab sequence
    QList<int> tabs;
    for (const auto &o : objects) {
        const int tab = o.attrs.integer(QStringLiteral("tabsequence"));
        if (o.kind != QLatin1String("column") || tab <= 0 || order.contains(o.column + 1))
            continue;
        const auto at = std::upper_bound(tabs.begin(), tabs.end(), tab) - tabs.begin();
        tabs.insert(at, tab);
        order.insert(at, o.column + 1);
    }
    for (int column : order)
        if (dw->setColumn(column) == 1 && dw->editor()) {
            dw->editor()->setFocus();
            return;
        }
    dw->setFocus();
}

} // namespace

DataEditLine::DataEditLine(QWidget *parent, const QString &name, const QColor &colour) : QWidget(parent)
{
    setObjectName(name);
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    setAutoFillBackground(true);
}

void DataEditLine::setHorizontal(int x1, int x2, int y)
{
    m_units = QRect(x1, y, x2 - x1, 4);
    place(this, m_units.x(), m_units.y(), m_units.width(), m_units.height());
}

void DataEditLine::setVertical(int x, int y1, int y2)
{
    m_units = QRect(x, y1, 4, y2 - y1);
    place(this, m_units.x(), m_units.y(), m_units.width(), m_units.height());
}

w_dataeditsimp::w_dataeditsimp(const QString &name, QWidget *parent) : Window(name, parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setTitledDesign(true);
    setDesignSize(2825, 1712);
    setFixedSize(sizeHint());
    setOpenCentered(true);

    dw_1 = new DataView(this);
    dw_1->setObjectName(QStringLiteral("dw_1"));
    place(dw_1, 46, 212, 2693, 1364);
    dw_2 = new DataView(this);
    dw_2->setObjectName(QStringLiteral("dw_2"));
    place(dw_2, 645, 356, 686, 400);
    dw_2->hide();
    dw_3 = new DataView(this);
    dw_3->setObjectName(QStringLiteral("dw_3"));
    place(dw_3, 750, 352, 686, 400);
    dw_3->hide();

    auto button = [this](const QString &name, const QString &text, const QString &picture, bool disabledPicture, int x) {
        const QString up3 = disabledPicture ? picture + QStringLiteral("3.bmp") : QString();
        auto *b = new uo_pcibuttonmin(this, name,
                                      {picture + QStringLiteral(".bmp"), picture + QStringLiteral("2.bmp"), up3, text, text});
        placeButton(b, x);
        return b;
    };
    uo_1 = button(QStringLiteral("uo_1"), QStringLiteral("增加"), QStringLiteral("minadd"), true, 50);
    uo_2 = button(QStringLiteral("uo_2"), QStringLiteral("删除"), QStringLiteral("minj"), true, 407);
    uo_3 = button(QStringLiteral("uo_3"), QStringLiteral("修改"), QStringLiteral("minedit"), true, 763);
    uo_11 = button(QStringLiteral("uo_11"), QStringLiteral("保存"), QStringLiteral("minnsave"), true, 1166);
    uo_12 = button(QStringLiteral("uo_12"), QStringLiteral("返回"), QStringLiteral("minfh"), true, 1527);
    uo_7 = button(QStringLiteral("uo_7"), QStringLiteral("退出"), QStringLiteral("minclose"), false, 1947);
    uo_11->setEnabled(false);
    uo_12->setEnabled(false);
    connect(uo_1, &uo_pcibuttonmin::clicked, this, [this] { ue_add(); });
    connect(uo_2, &uo_pcibuttonmin::clicked, this, [this] { ue_delete(); });
    connect(uo_3, &uo_pcibuttonmin::clicked, this, [this] { ue_modify(); });
    connect(uo_11, &uo_pcibuttonmin::clicked, this, [this] { ue_save(); });
    connect(uo_12, &uo_pcibuttonmin::clicked, this, [this] { ue_return(); });
    connect(uo_7, &uo_pcibuttonmin::clicked, this, [this] { ue_exit(); });

    // The keyboard's way to the buttons, for whoever cannot use the mouse or see the row: each
    // button is a tab stop after dw_1, in the row's order (the order they are made in), and has a
    // key of its own that an administrator would try. A click still takes no focus from a field.
    const std::pair<uo_pcibuttonmin *, QKeySequence> keys[] = {
        {uo_1, QKeySequence(Qt::Key_Insert)}, {uo_2, QKeySequence(Qt::Key_Delete)},
        {uo_3, QKeySequence(Qt::Key_F2)},     {uo_11, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {uo_12, QKeySequence(Qt::Key_Escape)}, {uo_7, QKeySequence(Qt::Key_Escape)}};
    for (const auto &[button, sequence] : keys) {
        button->setFocusPolicy(Qt::TabFocus);
        button->shortcutKey = sequence;
    }
    auto key = [this](const QKeySequence &sequence, auto pressed) {
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, pressed);
    };
    for (uo_pcibuttonmin *button : {uo_1, uo_2, uo_3, uo_11})
        key(button->shortcutKey, [this, button] { pressByKey(button); });
    // Escape leaves the form for the list, and the list for the desktop.
    key(QKeySequence(Qt::Key_Escape), [this] {
        if (!pressByKey(uo_12))
            pressByKey(uo_7);
    });

    st_3 = staticText(this, QStringLiteral("st_3"), QString(), 9, 4, 18, 148);
    st_3->setFrameShape(QFrame::Box);

    ln_1 = new DataEditLine(this, QStringLiteral("ln_1"), kGreyText);
    ln_1->setHorizontal(14, 2999, 160);
    ln_2 = new DataEditLine(this, QStringLiteral("ln_2"), Qt::white);
    ln_2->setHorizontal(14, 2999, 168);
    ln_5 = new DataEditLine(this, QStringLiteral("ln_5"), kGreyText);
    ln_5->setVertical(1134, 20, 136);
    ln_6 = new DataEditLine(this, QStringLiteral("ln_6"), Qt::white);
    ln_6->setVertical(1143, 20, 136);
    ln_7 = new DataEditLine(this, QStringLiteral("ln_7"), kGreyText);
    ln_7->setVertical(1902, 24, 140);
    ln_8 = new DataEditLine(this, QStringLiteral("ln_8"), Qt::white);
    ln_8->setVertical(1911, 24, 140);

    dw_1->store().dbErrorHandler = [](const DbError &e) {
        messageBox(QStringLiteral("错误提示0001"), e.text, StopSign);
        return 1;
    };
    dw_1->itemChanged = [this](long row, int column, const QString &text) {
        // A NUL (only a paste brings one) would cut the value short in one database driver and
        // be refused by the other: it is refused here, with the message of any invalid value.
        if (text.contains(QChar(0)))
            return 1;
        return ue_itemchanged(row, column, text);
    };
    dw_1->itemError = [this](long row, int column, const QString &) { return ue_itemerror(row, column); };
    dw_1->clicked = [this](int, int, long row, const QString &) {
        clicked(row);
        return 0;
    };
    dw_1->doubleClicked = [this](int, int, long row, const QString &) {
        doubleClicked(row);
        return 0;
    };
}

w_dataeditsimp::~w_dataeditsimp() = default;

void w_dataeditsimp::placeButton(uo_pcibuttonmin *button, int x)
{
    place(button, x, kButtonY, kButtonWidth, kButtonHeight);
}

// ---------------------------------------------------------------------------------------------
// Modes, opening, closing

void w_dataeditsimp::uf_changetoedit(bool ifedit)
{
    // A button switched off while it has the focus would hand it on along the row, each step
    // heard by a screen reader; the caller puts the focus where the new mode starts instead.
    for (uo_pcibuttonmin *b : {uo_1, uo_2, uo_3, uo_11, uo_12}) {
        const bool enabledInEdit = b == uo_11 || b == uo_12;
        if (b == focusWidget() && enabledInEdit != ifedit)
            b->clearFocus();
    }
    for (uo_pcibuttonmin *b : {uo_1, uo_2, uo_3}) {
        b->trigger<&uo_pcibuttonmin::ue_enabled>(!ifedit);
        b->setEnabled(!ifedit);
    }
    for (uo_pcibuttonmin *b : {uo_11, uo_12}) {
        b->trigger<&uo_pcibuttonmin::ue_enabled>(ifedit);
        b->setEnabled(ifedit);
    }
    ib_ifedit = ifedit;
    // Escape is Return's while Return can be used.
    uo_7->shortcutKey = ifedit ? QKeySequence() : QKeySequence(Qt::Key_Escape);
}

bool w_dataeditsimp::pressByKey(uo_pcibuttonmin *button)
{
    // A key stands for a click: a button switched off or hidden takes neither.
    if (!button->isEnabled() || !button->isVisible())
        return false;
    button->trigger(QStringLiteral("ue_clicked"));
    return true;
}

QString w_dataeditsimp::uf_currenttofilter(DataView *dw_getrow)
{
    if (!dw_getrow)
        return {};
    return dataedit::keyFilter(st_keys, dw_getrow->store(), dw_getrow->getRow());
}

void w_dataeditsimp::open()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(gl_color));
    setPalette(p);
    setAutoFillBackground(true);
    if (il_dwcolor < 1)
        il_dwcolor = gl_dwtitlecolor;
    if (blank(is_listdwname) || blank(is_editdwname))
        return;
    dw_1->setDataObject(is_listdwname);
    dw_1->setTransaction(&sqlca);
    styleList();
    dw_1->retrieve();
    // The list is what the window opens on: the keyboard is on its current cell, and a screen
    // reader names the list as the window is named.
    dw_1->setAccessibleName(windowTitle());
    dw_1->setFocus(Qt::OtherFocusReason);
    for (DataView *dw : {dw_2, dw_3}) {
        dw->setDataObject(is_editdwname);
        dw->setTransaction(&sqlca);
    }
    uo_11->trigger<&uo_pcibuttonmin::ue_enabled>(false);
    uo_12->trigger<&uo_pcibuttonmin::ue_enabled>(false);
    st_keys = dataedit::keyColumns(dw_1->store());
}

bool w_dataeditsimp::closeQuery()
{
    dw_1->acceptText();
    if (dw_1->store().modifiedCount() < 1)
        return false;
    switch (messageBox(kPrompt, kUnsaved, Question, YesNoCancel, 1)) {
    case 1:
        uo_11->trigger<&uo_pcibuttonmin::ue_clicked>();
        return true;
    case 2:
        dw_1->store().resetUpdate();
        return false;
    default:
        return true;
    }
}

void w_dataeditsimp::ue_return()
{
    if (!ib_ifedit || !showing(is_editdwname))
        return;
    dw_1->acceptText();
    if (dw_1->store().modifiedCount() >= 1) {
        switch (messageBox(kPrompt, kUnsaved, Question, YesNoCancel, 1)) {
        case 1:
            uo_11->trigger<&uo_pcibuttonmin::ue_clicked>();
            return;
        case 2:
            dw_1->store().resetUpdate();
            break;
        default:
            return;
        }
    }
    showList(true);
    uf_changetoedit(false);
    // Back on the list, where the keyboard was when the window opened.
    dw_1->setFocus(Qt::OtherFocusReason);
}

void w_dataeditsimp::ue_exit() { close(); }

bool w_dataeditsimp::uf_close()
{
    if (close())
        return true;
    // Kept after a Yes that saved: a second close finds nothing unsaved and asks nothing. After
    // Cancel, or a save that failed, the changes are still there and the window stays.
    dw_1->acceptText();
    return dw_1->store().modifiedCount() < 1 && close();
}

// ---------------------------------------------------------------------------------------------
// Events of the grid

int w_dataeditsimp::ue_itemchanged(long, int, const QString &) { return 0; }

int w_dataeditsimp::ue_itemerror(long, int column)
{
    tellInvalid(column);
    return 3;
}

int w_dataeditsimp::refuseEntry(int column)
{
    tellInvalid(column);
    return 2;
}

void w_dataeditsimp::tellInvalid(int column)
{
    messageBox(kPrompt, QStringLiteral("您输入的") + dw_1->columnCaption(column) + QStringLiteral("无效！"), Exclamation);
}

void w_dataeditsimp::clicked(long row)
{
    if (ib_ifedit || row < 1)
        return;
    // The row number is fixed into the expression: the band keeps marking this row until the
    // next click or until the list is styled again.
    dw_1->store().modify(QStringLiteral("DataWindow.Detail.Color=\"16777215~tif(getrow() = %1, %2, %3)\"")
                             .arg(row)
                             .arg(gl_choosecolor)
                             .arg(16777215));
}

void w_dataeditsimp::doubleClicked(long row)
{
    if (ib_ifedit || row < 1)
        return;
    uo_3->trigger<&uo_pcibuttonmin::ue_clicked>();
}

// ---------------------------------------------------------------------------------------------
// Helpers

void w_dataeditsimp::styleList() { uf_setdwlist(dw_1, il_dwcolor); }

void w_dataeditsimp::styleEdit() { uf_setdwedit(dw_1); }

void w_dataeditsimp::showList(bool styled)
{
    dw_1->setDataObject(is_listdwname);
    if (styled)
        styleList();
    dw_1->setTransaction(&sqlca);
    dw_1->retrieve();
}

bool w_dataeditsimp::showing(const QString &view) const
{
    return !dw_1->dataObject().isEmpty() && dw_1->dataObject().compare(view.trimmed(), Qt::CaseInsensitive) == 0;
}

bool w_dataeditsimp::commitOrRollback()
{
    if (sqlca.commit() == 0)
        return true;
    // A refused COMMIT stores nothing: say so, and leave the rows pending so that the user can
    // try again.
    const QString text = sqlca.SQLErrText;
    sqlca.rollback();
    messageBox(QStringLiteral("错误提示0001"), text, StopSign);
    return false;
}

void w_dataeditsimp::copyToReference(long row)
{
    dw_2->store().reset();
    dw_1->store().rowsCopy(row, row, Buffer::Primary, dw_2->store(), 1, Buffer::Primary);
}

// ---------------------------------------------------------------------------------------------
// The edit operations

void w_dataeditsimp::ue_add()
{
    if (blank(is_listdwname) || blank(is_editdwname))
        return;
    uf_changetoedit(true);
    dw_1->setDataObject(is_editdwname);
    styleEdit();
    dw_1->setTransaction(&sqlca);
    dw_1->store().insertRow(0);
    wf_editloaded();
    // Every Add starts typing in the new row, the second as much as the first.
    focusFirstField(dw_1);
}

void w_dataeditsimp::ue_modify()
{
    if (!showing(is_listdwname) || ib_ifedit)
        return;
    if (dw_1->getRow() < 1)
        return;
    const QString ls_filter = uf_currenttofilter(dw_1);
    if (blank(ls_filter))
        return;
    dw_1->setDataObject(is_editdwname);
    styleEdit();
    dw_1->setTransaction(&sqlca);
    // A filter the view refused would leave every row of the table in the form: the row is
    // then as good as not found.
    const bool filtered = dw_1->store().setFilter(ls_filter) == 1;
    if (filtered)
        dw_1->retrieve();
    const long ll_getrow = dw_1->getRow();
    if (!filtered || ll_getrow < 1) {
        showList(false);
        return;
    }
    copyToReference(ll_getrow);
    uf_changetoedit(true);
    wf_editloaded();
    // As after Add: the keyboard goes on in the form, not on a button that was just switched off.
    focusFirstField(dw_1);
}

void w_dataeditsimp::ue_delete()
{
    if (ib_ifedit || !showing(is_listdwname))
        return;
    const long row = dw_1->getRow();
    if (row < 1)
        return;
    if (messageBox(kPrompt, QStringLiteral("您确定要删除该记录吗？"), Question, YesNo, 2) != 1)
        return;
    if (!mayWrite())
        return;
    auto &store = dw_1->store();
    store.deleteRow(row);
    bool stored = wf_beforewrite() == 1 && store.update() == 1 && wf_beforecommit() == 1;
    if (!stored)
        sqlca.rollback();
    else
        stored = commitOrRollback();
    if (stored) {
        store.resetUpdate();
        return;
    }
    // A deletion the database refused must not stay pending in the list, where the next Delete
    // would send it again and fail with it: the list shows the table as stored.
    store.resetUpdate();
    dw_1->retrieve();
}

void w_dataeditsimp::ue_save()
{
    if (!ib_ifedit || !showing(is_editdwname))
        return;
    // An entry the form refused has had its message and keeps the focus: the row waits for it.
    if (dw_1->acceptText() != 1)
        return;
    auto &store = dw_1->store();
    if (store.modifiedCount() < 1)
        return;
    const long ll_getrow = dw_1->getRow();
    if (ll_getrow < 1)
        return;
    if (!mayWrite())
        return;
    const int n = int(st_keys.size());
    bool probe = true;
    if (store.getItemStatus(ll_getrow, 0) == Status::DataModified) {
        bool lb_modify = false;
        for (int k = 1; k <= n && !lb_modify; ++k) {
            const QVariant now = store.getItem(ll_getrow, k);
            const QVariant before = dw_2->store().getItem(1, k);
            if (now.isNull() || !now.isValid() || before.isNull() || !before.isValid())
                continue;
            lb_modify = now != before;
        }
        probe = lb_modify;
    }
    if (probe && n > 0) {
        const QString ls_filter = uf_currenttofilter(dw_1);
        // An empty filter would let the probe see the whole table; the database's key decides then.
        if (!blank(ls_filter) && dw_3->store().setFilter(ls_filter) == 1) {
            dw_3->retrieve();
            if (dw_3->store().rowCount() >= 1) {
                messageBox(kPrompt, QStringLiteral("您输入记录的关键字与其它记录重复，请重新输入！"), Exclamation);
                return;
            }
        }
    }
    if (wf_beforeupdate() != 1)
        return;
    if (wf_beforewrite() != 1 || store.update() != 1 || wf_beforecommit() != 1) {
        sqlca.rollback();
        return;
    }
    if (!commitOrRollback())
        return;
    store.resetUpdate();
    copyToReference(ll_getrow);
    messageBox(kPrompt, QStringLiteral("您已成功保存数据！"));
}
