#include "receipts/receipt_shape.h"

#include "platform/dataview/definition.h"
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/dataview/view_accessible.h"
#include "utility/conversion.h"

namespace receipts {

const QStringList &feeCategories()
{
    static const QStringList categories{QStringLiteral("医药费"), QStringLiteral("诊查费"), QStringLiteral("治疗费"),
                                        QStringLiteral("其他")};
    return categories;
}

int categoryColumn(const QString &category) { return int(feeCategories().indexOf(category)); }

QString slotNameBox(int slot) { return QStringLiteral("t_sfxm2%1").arg(slot); }

QString slotAmountBox(int slot) { return QStringLiteral("t_xmje%1").arg(slot); }

QString numeralBox(int box) { return QStringLiteral("t_je%1").arg(box); }

Numerals numeralsOf(const QVariant &total)
{
    // Sixteen bytes: eight two-byte numerals, padded with 零 in front.
    const QString spelled = uf_conversion2(total, 2 * kNumeralBoxes);
    Numerals out;
    for (int i = 0; i < kNumeralBoxes; ++i)
        out[std::size_t(i)] = spelled.mid(i, 1);
    return out;
}

QString numeralsAssignment(const Numerals &numerals)
{
    QStringList assignments;
    for (int i = 1; i <= kNumeralBoxes; ++i)
        assignments << QStringLiteral("%1.Text=%2").arg(numeralBox(i), platform::dataview::quoteValue(numerals[std::size_t(i - 1)]));
    return assignments.join(QLatin1Char(' '));
}

Numerals numeralsShown(const platform::dataview::DataStore &view)
{
    Numerals out;
    for (int i = 1; i <= kNumeralBoxes; ++i)
        out[std::size_t(i - 1)] = view.describe(numeralBox(i) + QStringLiteral(".Text"));
    return out;
}

void captionReceiptViews(platform::dataview::DataView &form, platform::dataview::DataView &grid)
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
}

} // namespace receipts
