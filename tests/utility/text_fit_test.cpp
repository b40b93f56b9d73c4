// The widest values the reports, the receipt form, the browser's item grid, the settings lists and
// the edit forms show, each measured in the font and box its view gives it once the windows have
// styled it. The boxes were sized for 宋体, whose Latin letters and digits are half an em wide: the
// faces that stand in for it must show these values as the boxes intend.
#include "platform/dataview/painter_layout.h"
#include "platform/dataview/store.h"
#include "platform/dataview/view.h"
#include "platform/ui/fonts.h"
#include "platform/ui/units.h"
#include "utility/dwedit.h"
#include "utility/dwlist.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace platform::dataview;

namespace {

enum class Styling { None, List, List2, List5, Edit };

struct Case {
    const char *view;
    Styling styling;
    const char *object;
    QString text;
    // Marked: the box as drawn cannot hold it even narrowed. The reports fit their columns to
    // what they show, so in the query window the column widens to it instead.
    TextFit::Kind kind;
};

const Case cases[] = {
    // The per-receipt summary, as the query window styles it.
    {"d_reportsfsj2", Styling::List2, "xlh", QStringLiteral("26121400001"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "shbzh", QStringLiteral("330106198501234567"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "blh", QStringLiteral("BL2026121400001"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "rq", QStringLiteral("2026-12-14"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "zyrq", QStringLiteral("2026-12-14"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "ybje", QStringLiteral("999,999.99"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "grje", QStringLiteral("999,999.99"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "compute_1", QStringLiteral("999,999.99"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "compute_2", QStringLiteral("99,999.99"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "compute_2", QStringLiteral("999,999.99"), TextFit::Narrowed},
    {"d_reportsfsj2", Styling::List2, "yjje", QStringLiteral("99,999.99"), TextFit::Narrowed},
    {"d_reportsfsj2", Styling::List2, "xm", QStringLiteral("欧阳明华"), TextFit::Narrowed},
    {"d_reportsfsj2", Styling::List2, "xm_t", QStringLiteral("姓名"), TextFit::OneLine},
    {"d_reportsfsj2", Styling::List2, "xb_t", QStringLiteral("性别"), TextFit::Narrowed},
    {"d_reportsfsj2", Styling::List2, "lx_t", QStringLiteral("就诊类型"), TextFit::Marked},
    {"d_reportsfsj2", Styling::List2, "jsfs_t", QStringLiteral("结算方式"), TextFit::Marked},
    // The per-item report.
    {"d_retrievesfsjsfxm2", Styling::List5, "xlh", QStringLiteral("26121400001"), TextFit::OneLine},
    {"d_retrievesfsjsfxm2", Styling::List5, "shbzh", QStringLiteral("330106198501234567"), TextFit::Narrowed},
    {"d_retrievesfsjsfxm2", Styling::List5, "blh", QStringLiteral("BL2026121400001"), TextFit::OneLine},
    {"d_retrievesfsjsfxm2", Styling::List5, "rq", QStringLiteral("2026-12-14"), TextFit::OneLine},
    {"d_retrievesfsjsfxm2", Styling::List5, "je", QStringLiteral("99,999.99"), TextFit::OneLine},
    {"d_retrievesfsjsfxm2", Styling::List5, "grand_sum_je", QStringLiteral("999,999.99"), TextFit::OneLine},
    // The receipt form.
    {"d_sfsj", Styling::None, "xlh", QStringLiteral("26121400001"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "shbzh", QStringLiteral("330106198501234567"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "zyrq", QStringLiteral("2026-12-01"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "cyrq", QStringLiteral("2026-12-14"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "rq", QStringLiteral("2026年12月14日"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "ybje", QStringLiteral("999,999.99"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "compute_3", QStringLiteral("999,999.99"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "t_14", QStringLiteral("医保统筹/公医记帐"), TextFit::OneLine},
    {"d_sfsj", Styling::None, "t_30", QStringLiteral("￥："), TextFit::OneLine},
    // The receipt browser's item grid.
    {"d_retrievesfsjsfxm", Styling::None, "sfxm2_1", QStringLiteral("药事服务费"), TextFit::Narrowed},
    {"d_retrievesfsjsfxm", Styling::None, "je_1", QStringLiteral("99,999.99"), TextFit::OneLine},
    // The settings lists and an edit form.
    {"d_listbxbl", Styling::List, "bxbl", QStringLiteral("100%"), TextFit::OneLine},
    {"d_listbxbl", Styling::List, "qfx", QStringLiteral("99,999.99"), TextFit::OneLine},
    {"d_listsfxmbxbl", Styling::List, "bxbl", QStringLiteral("100%"), TextFit::OneLine},
    {"d_listsfxm", Styling::List, "mrje", QStringLiteral("9,999.99"), TextFit::OneLine},
    {"d_editdw", Styling::Edit, "mrlx_t", QStringLiteral("默认收费类别"), TextFit::OneLine},
    {"d_editdw", Styling::Edit, "lxdh", QStringLiteral("0571-86000001"), TextFit::OneLine},
};

// The view as its window shows it, styled; no database, so headers keep their own texts.
std::unique_ptr<DataView> styled(const Case &c)
{
    auto v = std::make_unique<DataView>();
    v->setDataObject(QString::fromLatin1(c.view));
    switch (c.styling) {
    case Styling::None: break;
    case Styling::List: uf_setdwlist(v.get(), 1); break;
    case Styling::List2: uf_setdwlist2(v.get(), 1); break;
    case Styling::List5: uf_setdwlist5(v.get(), 1); break;
    case Styling::Edit: uf_setdwedit(v.get()); break;
    }
    v->store().insertRow(0);
    return v;
}

// How the case's text sits in its box with the given face in place of the one its view names.
TextFit fitIn(const Case &c, const QString &face)
{
    const auto v = styled(c);
    const DataStore &store = v->store();
    const ViewDef &def = store.definition();
    const int i = def.objectIndex(QString::fromLatin1(c.object));
    EXPECT_GE(i, 0) << c.view << " " << c.object;
    if (i < 0)
        return {};
    const ObjectDef &o = def.objects[i];
    const ViewGeometry g(def, 96, 96);
    QFont font = objectFont(o.attrs, g, &store, 1);
    font.setFamily(face);
    QRectF box = g.rect(o);
    if (o.type() == ObjectKind::Column || o.type() == ObjectKind::Compute)
        box = valueArea(store, g, o, box, 1);
    return fitText(QFontMetricsF(font), box.size(), c.text);
}

QStringList installedStandIns()
{
    QStringList faces;
    for (const QString &face : platform::ui::standInFaces(QStringLiteral("宋体")))
        if (QFontDatabase::hasFamily(face))
            faces << face;
    return faces;
}

} // namespace

TEST(TextFit, TheWidestValuesShowAsTheirBoxesIntendInEveryStandInForTheSongFace)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    const QStringList faces = installedStandIns();
    ASSERT_FALSE(faces.isEmpty());
    for (const QString &face : faces)
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1: %2 %3 \"%4\"").arg(face, QString::fromLatin1(c.view), QString::fromLatin1(c.object), c.text).toStdString());
            const TextFit fit = fitIn(c, face);
            EXPECT_EQ(fit.kind, c.kind);
            EXPECT_EQ(fit.lines, 1);
        }
}

TEST(TextFit, TheProportionalNotoSerifFaceCutsTheSerialsItWasOnceUsedFor)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    const QString noto = QStringLiteral("Noto Serif CJK SC");
    if (!QFontDatabase::hasFamily(noto))
        GTEST_SKIP() << "Noto Serif CJK SC is not installed";
    EXPECT_NE(fitIn(cases[0], noto).kind, TextFit::OneLine);
    EXPECT_FALSE(platform::ui::standInFaces(QStringLiteral("宋体")).contains(noto));
}
