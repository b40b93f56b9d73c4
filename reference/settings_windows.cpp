#include "reference/settings_windows.h"

#include "core/login.h"
#include "platform/dataview/format.h"
#include "reference/receipt_room.h"

void administratorOnly(w_dataeditsimp &w)
{
    w.writeCheck = core::checkAdministratorRight;
    core::markAdministratorWindow(&w, [&w] { return w.uf_close(); });
}

namespace {

void design(w_dataeditsimp &w, const QString &title, const QString &list, const QString &edit)
{
    w.setWindowTitle(title);
    w.is_listdwname = list;
    w.is_editdwname = edit;
    administratorOnly(w);
}

} // namespace

w_ks::w_ks() : w_dataeditsimp(QStringLiteral("w_ks"))
{
    design(*this, QStringLiteral("科室设置"), QStringLiteral("d_listks"), QStringLiteral("d_editks"));
}

w_ys::w_ys() : w_dataeditsimp(QStringLiteral("w_ys"))
{
    design(*this, QStringLiteral("医生设置"), QStringLiteral("d_listys"), QStringLiteral("d_editys"));
}

w_sfxm::w_sfxm() : w_dataeditsimp(QStringLiteral("w_sfxm"))
{
    design(*this, QStringLiteral("收费项目设置"), QStringLiteral("d_listsfxm"), QStringLiteral("d_editsfxm"));
}

namespace {

// Whether a figure typed into a money field holds no place beyond those its format shows: a
// charge item's default amount goes into the receipt's rows, which are stored and printed to the
// cent, and a place more would let the rows the slip prints add up to another total than its own.
bool withinShownPlaces(const platform::dataview::DataStore &store, int column, const QString &text)
{
    using namespace platform::dataview;
    const int places = numberFormatDecimals(store.describe(store.columnName(column) + QStringLiteral(".Format")));
    QVariant value;
    if (places < 0 || !store.convertForColumn(column, text, &value) || value.isNull())
        return true;  // nothing to hold it to, or no figure: the view's own checks judge it
    const double v = value.toDouble();
    return roundedValue(v, places) == v;
}

} // namespace

int w_sfxm::ue_itemchanged(long row, int column, const QString &text)
{
    const auto &store = dw_1->store();
    const QString changed = store.columnName(column);
    if (changed == QLatin1String("mrje") && !withinShownPlaces(store, column, text))
        return refuseEntry(column);
    // The category decides the column of slots, and so the room the name has.
    if (changed == QLatin1String("sfxm2")) {
        tellIfCutOnReceipt(dw_1->columnCaption(column), text, itemBoxesOfCategory(store.getItemString(row, QStringLiteral("sfxm"))));
    } else if (changed == QLatin1String("sfxm")) {
        const int name = store.column(QStringLiteral("sfxm2"));
        if (name > 0)
            tellIfCutOnReceipt(dw_1->columnCaption(name), store.getItemString(row, QStringLiteral("sfxm2")), itemBoxesOfCategory(text));
    }
    return w_dataeditsimp::ue_itemchanged(row, column, text);
}

int w_sfxm::ue_itemerror(long row, int column)
{
    if (dw_1->store().columnName(column) != QLatin1String("mrje"))
        return w_dataeditsimp::ue_itemerror(row, column);
    tellInvalid(column);
    return 1;  // refused, the focus kept in the field
}

w_sfxmbxbl::w_sfxmbxbl() : w_dataeditsimp(QStringLiteral("w_sfxmbxbl"))
{
    design(*this, QStringLiteral("收费项目报销比例设置"), QStringLiteral("d_listsfxmbxbl"), QStringLiteral("d_editsfxmbxbl"));
}

w_bxbl::w_bxbl() : w_dataeditsimp(QStringLiteral("w_bxbl"))
{
    design(*this, QStringLiteral("报销比例设置"), QStringLiteral("d_listbxbl"), QStringLiteral("d_editbxbl"));
}

w_jsfs::w_jsfs() : w_dataeditsimp(QStringLiteral("w_jsfs"))
{
    design(*this, QStringLiteral("结算方式"), QStringLiteral("d_list_jsfs"), QStringLiteral("d_edit_jsfs"));
}

int w_jsfs::ue_itemchanged(long row, int column, const QString &text)
{
    if (dw_1->store().columnName(column) == QLatin1String("jsfs"))
        tellIfCutOnReceipt(dw_1->columnCaption(column), text, {QStringLiteral("jsfs")});
    return w_dataeditsimp::ue_itemchanged(row, column, text);
}
