#include "tests/dataedit/dataedit_test_support.h"

#include "core/login.h"
#include "platform/dataview/format.h"
#include "platform/dataview/painter.h"
#include "platform/dataview/store.h"
#include "platform/text/gbk.h"
#include "platform/ui/halt.h"
#include "platform/ui/units.h"
#include "platform/ui/window_registry.h"
#include "reference/register_settings.h"
#include "reference/settings_windows.h"
#include "reference/w_dw.h"
#include "reference/w_sgxmbxbl.h"
#include "reference/w_yh.h"
#include "tests/support/drawn_text.h"
#include "utility/dwlist.h"
#include "utility/password.h"

#include <QFile>
#include <QPainter>
#include <QRadioButton>

using namespace dataedit_testing;
using platform::dataview::DataStore;

namespace {

const QString kSaved = QStringLiteral("您已成功保存数据！");
const QString kRestart = QStringLiteral("您修改的参数要重启程序才能生效，是否马上重启程序？");

// Clicks the radio button shown as `shown` of a column of the view's current row and leaves the
// field.
void chooseRadio(platform::dataview::DataView *dw, const QString &column, const QString &shown)
{
    ASSERT_EQ(dw->setColumn(column), 1) << column.toStdString();
    QWidget *panel = dw->editor();
    ASSERT_NE(panel, nullptr);
    QRadioButton *choice = nullptr;
    for (QRadioButton *b : panel->findChildren<QRadioButton *>())
        if (b->text() == shown)
            choice = b;
    ASSERT_NE(choice, nullptr) << shown.toStdString();
    QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(6, choice->height() / 2));
    ASSERT_EQ(dw->acceptText(), 1);
}

class SettingsTest : public DataEditTest {
protected:
    void SetUp() override
    {
        DataEditTest::SetUp();
        logInAdministrator();
    }
    QVariant storedPassword(const QString &id)
    {
        return stored(QStringLiteral("select mm from yh where yhid = ?"), {id}).value(0).value(0);
    }
};

} // namespace

TEST_P(SettingsTest, EachWindowListsItsTableWithTitleAndKeys)
{
    struct Case { std::function<w_dataeditsimp *()> make; QString title, list, edit; long rows; QStringList keys; };
    const Case cases[] = {
        {[] { return new w_dw; }, QStringLiteral("收费参数设置"), QStringLiteral("d_listdw"), QStringLiteral("d_editdw"), 1, {QStringLiteral("dwmc")}},
        {[] { return new w_yh; }, QStringLiteral("用户设置"), QStringLiteral("d_listyh"), QStringLiteral("d_edityh"), 1, {QStringLiteral("yhid")}},
        {[] { return new w_ks; }, QStringLiteral("科室设置"), QStringLiteral("d_listks"), QStringLiteral("d_editks"), 5, {QStringLiteral("ks")}},
        {[] { return new w_ys; }, QStringLiteral("医生设置"), QStringLiteral("d_listys"), QStringLiteral("d_editys"), 4, {QStringLiteral("ys")}},
        {[] { return new w_sfxm; }, QStringLiteral("收费项目设置"), QStringLiteral("d_listsfxm"), QStringLiteral("d_editsfxm"), 12, {QStringLiteral("sfxm2")}},
        {[] { return new w_sfxmbxbl; }, QStringLiteral("收费项目报销比例设置"), QStringLiteral("d_listsfxmbxbl"), QStringLiteral("d_editsfxmbxbl"), 5,
         {QStringLiteral("ylzl"), QStringLiteral("lx"), QStringLiteral("sfxm2")}},
        {[] { return new w_bxbl; }, QStringLiteral("报销比例设置"), QStringLiteral("d_listbxbl"), QStringLiteral("d_editbxbl"), 6,
         {QStringLiteral("ylzl"), QStringLiteral("lx")}},
        {[] { return new w_jsfs; }, QStringLiteral("结算方式"), QStringLiteral("d_list_jsfs"), QStringLiteral("d_edit_jsfs"), 3, {QStringLiteral("jsfs")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        auto *w = show(c.make());
        EXPECT_EQ(w->windowTitle(), c.title);
        EXPECT_EQ(w->dw_1->dataObject(), c.list);
        EXPECT_EQ(w->dw_2->dataObject(), c.edit);
        EXPECT_EQ(w->dw_1->store().rowCount(), c.rows);
        QStringList keys;
        for (const st_colkey &k : w->st_keys)
            keys << k.s_key;
        EXPECT_EQ(keys, c.keys);
        // The edit view starts with the same keys, in the same order.
        for (int k = 0; k < keys.size(); ++k)
            EXPECT_EQ(w->dw_2->store().columnName(k + 1), keys[k]);
        delete w;
    }
}

TEST_P(SettingsTest, TheSettingsMenuOpensEachWindowOnce)
{
    registerSettingsWindows();
    const QStringList names{QStringLiteral("w_dw"), QStringLiteral("w_yh"), QStringLiteral("w_ks"), QStringLiteral("w_ys"),
                            QStringLiteral("w_sfxm"), QStringLiteral("w_sfxmbxbl"), QStringLiteral("w_bxbl"), QStringLiteral("w_jsfs")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(platform::ui::isWindowRegistered(name));
        platform::ui::openRegisteredWindow(name);
        platform::ui::openRegisteredWindow(name);
        int open = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *core = dynamic_cast<platform::ui::WindowCore *>(w); core && w->isVisible() && core->name() == name) {
                ++open;
                windows << w;
            }
        EXPECT_EQ(open, 1);
    }
}

TEST_P(SettingsTest, UnitSettingsShowFourButtonsInTheirPlaces)
{
    auto *w = show(new w_dw);
    EXPECT_EQ(w->designSize(), QSize(2834, 1792));
    EXPECT_FALSE(w->uo_1->isVisible());
    EXPECT_FALSE(w->uo_2->isVisible());
    EXPECT_FALSE(w->uo_1->isEnabled());
    EXPECT_FALSE(w->uo_2->isEnabled());
    const struct { QWidget *control; int x; } places[] = {
        {w->uo_3, 69}, {w->uo_11, 471}, {w->uo_12, 832}, {w->uo_7, 1253},
        {w->ln_5, 439}, {w->ln_6, 448}, {w->ln_7, 1207}, {w->ln_8, 1216},
    };
    for (const auto &p : places) {
        EXPECT_TRUE(p.control->isVisible()) << p.control->objectName().toStdString();
        EXPECT_EQ(p.control->x(), platform::ui::unitsToPixelsX(p.x)) << p.control->objectName().toStdString();
    }
    // The other windows keep the data-edit window's row.
    auto *ks = show(new w_ks);
    EXPECT_TRUE(ks->uo_1->isVisible());
    EXPECT_EQ(ks->uo_3->x(), platform::ui::unitsToPixelsX(763));
    EXPECT_EQ(ks->designSize(), QSize(2825, 1712));
}

TEST_P(SettingsTest, UnitSettingsOfferARestartOnlyAfterASave)
{
    struct Case { const char *what; bool save; bool change; int answer; int restarts; };
    const Case cases[] = {
        {"closed without saving", false, false, 0, 0},
        {"saved without a change", true, false, 2, 0},
        {"saved, restart refused", true, true, 2, 0},
        {"saved, restart accepted", true, true, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::ui::HaltRecorder halts;
        QPointer<w_dw> w = show(new w_dw);
        click(w->uo_3);
        ASSERT_TRUE(w->ib_ifedit);
        if (c.change)
            type(w->dw_1, QStringLiteral("dwmc"), QStringLiteral("新单位"));
        if (c.save)
            click(w->uo_11);
        EXPECT_EQ(w->ib_modified, c.save);
        const int before = responder.boxes().size();
        if (c.answer)
            responder.answer(c.answer);
        click(w->uo_7);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        const bool asked = responder.boxes().size() > before && responder.boxes().last().text == kRestart;
        EXPECT_EQ(asked, c.save);
        EXPECT_EQ(halts.requests().size(), c.restarts);
        if (c.restarts)
            EXPECT_EQ(halts.requests()[0].kind, platform::ui::HaltKind::Restart);
    }
    EXPECT_EQ(count(QStringLiteral("dw"), QStringLiteral("dwmc = ?"), {QStringLiteral("新单位")}), 1);
}

TEST_P(SettingsTest, UsersWindowStoresADigestAndKeepsAnUntouchedPassword)
{
    exec(QStringLiteral("insert into yh (yhid, yhmc, mm, gly) values ('002', '李明', 'Plain1', '否')"));
    auto *w = show(new w_yh);
    // The list never shows a stored password.
    for (long r = 1; r <= w->dw_1->store().rowCount(); ++r)
        EXPECT_EQ(w->dw_1->store().getItemString(r, QStringLiteral("mm")), QStringLiteral("*********"));

    // A new user: the typed password is stored as its digest; the form lets go of it.
    click(w->uo_1);
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("gly")), QStringLiteral("否"));
    type(w->dw_1, QStringLiteral("yhid"), QStringLiteral("101"));
    type(w->dw_1, QStringLiteral("yhmc"), QStringLiteral("王收费"));
    type(w->dw_1, QStringLiteral("mm"), QStringLiteral("s3cret"));
    click(w->uo_11);
    ASSERT_EQ(responder.boxes().last().text, kSaved);
    QVariant mm = storedPassword(QStringLiteral("101"));
    EXPECT_TRUE(utility::isPasswordDigest(mm.toString())) << mm.toString().toStdString();
    EXPECT_TRUE(utility::passwordMatches(mm, QStringLiteral("s3cret")));
    EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("mm")).isNull());
    // A further save in the same stay without touching the field keeps the digest.
    type(w->dw_1, QStringLiteral("yhmc"), QStringLiteral("王出纳"));
    click(w->uo_11);
    EXPECT_EQ(storedPassword(QStringLiteral("101")), mm);

    // A user with a plain password from before, renamed: the password stays and still logs in.
    click(w->uo_12);
    modify(w, QStringLiteral("yhid"), QStringLiteral("002"));
    EXPECT_TRUE(w->dw_1->store().getItem(1, QStringLiteral("mm")).isNull());
    type(w->dw_1, QStringLiteral("yhmc"), QStringLiteral("李明明"));
    click(w->uo_11);
    EXPECT_EQ(storedPassword(QStringLiteral("002")).toString(), QStringLiteral("Plain1"));
    sqlca.rollback();
    EXPECT_TRUE(core::login(QStringLiteral("002"), QStringLiteral("Plain1")).loggedIn);
    logInAdministrator();

    // A new password for that user replaces it by a digest.
    type(w->dw_1, QStringLiteral("mm"), QStringLiteral("Neu2"));
    click(w->uo_11);
    mm = storedPassword(QStringLiteral("002"));
    EXPECT_TRUE(utility::isPasswordDigest(mm.toString()));
    EXPECT_TRUE(utility::passwordMatches(mm, QStringLiteral("Neu2")));
}

TEST_P(SettingsTest, UsersWindowRetriesWithThePasswordNotItsDigest)
{
    auto *w = show(new w_yh);
    refuse(QStringLiteral("yh"), QStringLiteral("insert"));
    click(w->uo_1);
    type(w->dw_1, QStringLiteral("yhid"), QStringLiteral("102"));
    type(w->dw_1, QStringLiteral("mm"), QStringLiteral("abc123"));
    click(w->uo_11);
    ASSERT_EQ(responder.boxes().last().title, QStringLiteral("错误提示0001"));
    EXPECT_EQ(count(QStringLiteral("yh"), QStringLiteral("yhid = '102'")), 0);
    allow(QStringLiteral("yh"), QStringLiteral("insert"));
    click(w->uo_11);
    ASSERT_EQ(responder.boxes().last().text, kSaved);
    EXPECT_TRUE(utility::passwordMatches(storedPassword(QStringLiteral("102")), QStringLiteral("abc123")));
}

TEST_P(SettingsTest, TextGbkCannotHoldIsRefusedNamingTheFieldAndSaveStoresNothingOfIt)
{
    // A doctor or a settlement method is printed on every receipt that names it: one stored with
    // a character GBK cannot hold would be printed with "?".
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const auto doctors = [] { return static_cast<w_dataeditsimp *>(new w_ys); };
    const auto methods = [] { return static_cast<w_dataeditsimp *>(new w_jsfs); };
    struct Case {
        const char *name;
        std::function<w_dataeditsimp *()> make;
        QString table, modifies;   // the key of the row modified; empty: a row is added
        QString edited, editedTo;  // a field changed first, which the save must not store alone
        QString column, caption, pasted, named, taken;
    };
    const Case cases[] = {
        {"a new doctor's name", doctors, QStringLiteral("ys"), {}, QStringLiteral("lxdh"), QStringLiteral("13900000009"),
         QStringLiteral("ys"), QStringLiteral("医生"), emoji + QStringLiteral("한국ع"), emoji, QStringLiteral("王€")},
        {"a doctor's remark", doctors, QStringLiteral("ys"), QStringLiteral("王建国"), QStringLiteral("lxdh"), QStringLiteral("13900000001"),
         QStringLiteral("bz"), QStringLiteral("备注"), QStringLiteral("内科ع"), QStringLiteral("ع"), QStringLiteral("内科€")},
        {"a new settlement method", methods, QStringLiteral("jsfs"), {}, QStringLiteral("bz"), QStringLiteral("新"),
         QStringLiteral("jsfs"), QStringLiteral("结算方式"), QStringLiteral("支付한"), QStringLiteral("한"), QStringLiteral("支付€")},
        {"a settlement method renamed", methods, QStringLiteral("jsfs"), QStringLiteral("银行卡"), QStringLiteral("bz"), QStringLiteral("改"),
         QStringLiteral("jsfs"), QStringLiteral("结算方式"), QStringLiteral("卡") + emoji, emoji, QStringLiteral("银行卡€")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString table = QStringLiteral("select * from %1 order by 1").arg(c.table);
        const auto before = stored(table);
        w_dataeditsimp *w = show(c.make());
        if (c.modifies.isEmpty())
            click(w->uo_1);
        else
            modify(w, c.table, c.modifies);
        paste(w->dw_1, c.edited, c.editedTo);
        const QVariant held = w->dw_1->store().getItem(1, c.column);
        const QString message =
            QStringLiteral("您输入的") + c.caption + QStringLiteral("含有系统不支持的字符“") + c.named + QStringLiteral("”，请重新输入！");
        const qsizetype shown = responder.boxes().size();
        paste(w->dw_1, c.column, c.pasted);
        ASSERT_EQ(responder.boxes().size(), shown + 1);
        EXPECT_EQ(responder.boxes().last().title, QStringLiteral("错误提示"));
        EXPECT_EQ(responder.boxes().last().text, message);
        EXPECT_EQ(w->dw_1->getColumnName(), c.column);
        EXPECT_EQ(w->dw_1->store().getItem(1, c.column), held);

        // Save repeats the refusal and writes nothing while the field holds the entry.
        click(w->uo_11);
        ASSERT_EQ(responder.boxes().size(), shown + 2);
        EXPECT_EQ(responder.boxes().last().text, message);
        EXPECT_EQ(stored(table), before);
        EXPECT_TRUE(w->ib_ifedit);

        paste(w->dw_1, c.column, c.taken);
        EXPECT_EQ(responder.boxes().size(), shown + 2);
        click(w->uo_11);
        EXPECT_EQ(responder.boxes().last().text, kSaved);
        const auto row = stored(QStringLiteral("select %1 from %2 where %3 = ?").arg(c.edited, c.table, c.column), {c.taken});
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row[0][0].toString(), c.editedTo);
        EXPECT_EQ(count(c.table), before.size() + (c.modifies.isEmpty() ? 1 : 0));
        delete w;
    }
}

// A name that prints on the receipt is told at once when the receipt's box would cut it, with the
// number of characters the box holds; the name is kept and stored as typed. A name that fits,
// and any other field, says nothing. Charge items have the room of their category's column:
// beside the amounts of the first, drug items have least.
TEST_P(SettingsTest, NamesTheReceiptCannotHoldAreToldWhenEntered)
{
    const auto unit = [] { return static_cast<w_dataeditsimp *>(new w_dw); };
    const auto users = [] { return static_cast<w_dataeditsimp *>(new w_yh); };
    const auto methods = [] { return static_cast<w_dataeditsimp *>(new w_jsfs); };
    const auto items = [] { return static_cast<w_dataeditsimp *>(new w_sfxm); };
    auto cut = [](const QString &caption, int characters) {
        return QStringLiteral("您输入的%1在票据上打印不下：票据上只能完整打印%2个汉字（或%3个字母、数字），多出的部分将打印为“…”！")
            .arg(caption)
            .arg(characters)
            .arg(characters * 2);
    };
    struct Case {
        const char *name;
        std::function<w_dataeditsimp *()> make;
        QString table, key, modifies;   // the row modified; empty: a row is added
        QString category;               // a charge item's, chosen first
        QString column, typed, message; // no message: none
    };
    const QString unitName = QStringLiteral("青石县青石镇东关社区卫生服务中心");
    const Case cases[] = {
        {"a unit name of sixteen", unit, QStringLiteral("dw"), QStringLiteral("dwmc"), QStringLiteral("*"), {},
         QStringLiteral("dwmc"), unitName, {}},
        {"a unit name of nineteen", unit, QStringLiteral("dw"), QStringLiteral("dwmc"), QStringLiteral("*"), {},
         QStringLiteral("dwmc"), QStringLiteral("青石市青石县") + unitName.mid(3), cut(QStringLiteral("单位名称"), 18)},
        {"a hospital type of eight", unit, QStringLiteral("dw"), QStringLiteral("dwmc"), QStringLiteral("*"), {},
         QStringLiteral("xylx"), QStringLiteral("社区卫生服务中心"), {}},
        {"a hospital type of ten", unit, QStringLiteral("dw"), QStringLiteral("dwmc"), QStringLiteral("*"), {},
         QStringLiteral("xylx"), QStringLiteral("社区卫生服务中心分站"), cut(QStringLiteral("医院类型"), 9)},
        {"a remark of the unit", unit, QStringLiteral("dw"), QStringLiteral("dwmc"), QStringLiteral("*"), {},
         QStringLiteral("dz"), QStringLiteral("青石县青石镇东关村东关路一百二十八号卫生服务中心院内"), {}},
        {"a cashier of four", users, QStringLiteral("yh"), QStringLiteral("yhid"), QStringLiteral("999"), {},
         QStringLiteral("yhmc"), QStringLiteral("司马文静"), {}},
        {"a cashier of eight", users, QStringLiteral("yh"), QStringLiteral("yhid"), QStringLiteral("999"), {},
         QStringLiteral("yhmc"), QStringLiteral("阿依古丽·买买提"), cut(QStringLiteral("用户名称"), 5)},
        {"a settlement method of six", methods, QStringLiteral("jsfs"), {}, {}, {},
         QStringLiteral("jsfs"), QStringLiteral("城镇职工医保"), {}},
        {"a settlement method of ten", methods, QStringLiteral("jsfs"), {}, {}, {},
         QStringLiteral("jsfs"), QStringLiteral("城乡居民基本医疗保险"), cut(QStringLiteral("结算方式"), 8)},
        {"a drug item of six", items, QStringLiteral("sfxm"), {}, {}, QStringLiteral("医药费"),
         QStringLiteral("sfxm2"), QStringLiteral("中药配方颗粒"), {}},
        {"a drug item of seven", items, QStringLiteral("sfxm"), {}, {}, QStringLiteral("医药费"),
         QStringLiteral("sfxm2"), QStringLiteral("中药配方颗粒剂"), cut(QStringLiteral("收费项目"), 6)},
        {"an examination item of seven", items, QStringLiteral("sfxm"), {}, {}, QStringLiteral("诊查费"),
         QStringLiteral("sfxm2"), QStringLiteral("中医辨证论治费"), {}},
        {"an item of nine in any category", items, QStringLiteral("sfxm"), {}, {}, QStringLiteral("其他"),
         QStringLiteral("sfxm2"), QStringLiteral("一次性医用卫生材料"), cut(QStringLiteral("收费项目"), 8)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        w_dataeditsimp *w = show(c.make());
        if (c.modifies.isEmpty()) {
            click(w->uo_1);
        } else {
            ASSERT_EQ(w->dw_1->setRow(c.modifies == QLatin1String("*") ? 1 : rowOf(w->dw_1, c.key, c.modifies)), 1);
            click(w->uo_3);
        }
        ASSERT_TRUE(w->ib_ifedit);
        if (!c.category.isEmpty())
            chooseRadio(w->dw_1, QStringLiteral("sfxm"), c.category);
        const qsizetype shown = responder.boxes().size();
        type(w->dw_1, c.column, c.typed);
        ASSERT_EQ(w->dw_1->acceptText(), 1);
        if (c.message.isEmpty()) {
            EXPECT_EQ(responder.boxes().size(), shown);
        } else {
            ASSERT_EQ(responder.boxes().size(), shown + 1);
            EXPECT_EQ(responder.boxes().last().title, QStringLiteral("操作提示"));
            EXPECT_EQ(responder.boxes().last().text, c.message);
        }
        EXPECT_EQ(w->dw_1->store().getItemString(1, c.column), c.typed);
        if (c.table == QLatin1String("jsfs") || c.table == QLatin1String("yh")) {
            click(w->uo_11);
            EXPECT_EQ(responder.boxes().last().text, kSaved);
            EXPECT_EQ(count(c.table, c.column + QStringLiteral(" = ?"), {c.typed}), 1);
        } else {
            w->dw_1->store().resetUpdate();
        }
        delete w;
    }
}

// A settlement method of eight characters fits the receipt but not the styled edit field, which
// draws it cut once the cursor has left it: resting the mouse on it reads it whole.
TEST_P(SettingsTest, AMethodCutInItsFieldReadsWholeAsItsTooltip)
{
    const QString method = QStringLiteral("城乡居民医疗保险");
    auto *w = show(new w_jsfs);
    click(w->uo_1);
    ASSERT_TRUE(w->ib_ifedit);
    type(w->dw_1, QStringLiteral("jsfs"), method);
    type(w->dw_1, QStringLiteral("bz"), QStringLiteral("居民"));
    EXPECT_EQ(toolTipAt(w->dw_1, QStringLiteral("jsfs"), 1), method);
    ASSERT_EQ(w->dw_1->setColumn(QStringLiteral("jsfs")), 1);
    EXPECT_EQ(toolTipAt(w->dw_1, QStringLiteral("bz"), 1), QString());
    w->dw_1->store().resetUpdate();
    delete w;
}

// A charge item's name is told again when its category moves it to a column with less room.
TEST_P(SettingsTest, ItemNameIsToldWhenItsCategoryLeavesItLessRoom)
{
    auto *w = show(new w_sfxm);
    click(w->uo_1);
    chooseRadio(w->dw_1, QStringLiteral("sfxm"), QStringLiteral("诊查费"));
    const qsizetype shown = responder.boxes().size();
    type(w->dw_1, QStringLiteral("sfxm2"), QStringLiteral("中药配方颗粒剂"));
    ASSERT_EQ(w->dw_1->acceptText(), 1);
    EXPECT_EQ(responder.boxes().size(), shown);
    chooseRadio(w->dw_1, QStringLiteral("sfxm"), QStringLiteral("医药费"));
    ASSERT_EQ(responder.boxes().size(), shown + 1);
    EXPECT_EQ(responder.boxes().last().text,
              QStringLiteral("您输入的收费项目在票据上打印不下：票据上只能完整打印6个汉字（或12个字母、数字），多出的部分将打印为“…”！"));
    EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("sfxm")), QStringLiteral("医药费"));
    w->dw_1->store().resetUpdate();
}

TEST_P(SettingsTest, DelivereredAdministratorLogsInWithAnEmptyPassword)
{
    EXPECT_TRUE(core::login(QStringLiteral("999"), QString()).loggedIn);
    b_ifdl = false;
}

INSTANTIATE_TEST_SUITE_P(Engines, SettingsTest, ::testing::ValuesIn(testing_support::databaseEngines()));

// --- the views as transcribed ---------------------------------------------------------------

TEST(ReferenceViews, ListViewsAreDisplayOnlyInTheirOwnDefinitions)
{
    const QStringList lists{QStringLiteral("d_listdw"), QStringLiteral("d_listyh"), QStringLiteral("d_listks"),
                            QStringLiteral("d_listys"), QStringLiteral("d_listsfxm"), QStringLiteral("d_listsfxmbxbl"),
                            QStringLiteral("d_listbxbl"), QStringLiteral("d_list_jsfs"), QStringLiteral("d_editbxblts")};
    for (const QString &name : lists) {
        SCOPED_TRACE(name.toStdString());
        DataStore s(name);
        ASSERT_TRUE(s.hasDefinition()) << s.lastError().toStdString();
        for (int c = 1; c <= s.columnTotal(); ++c)
            EXPECT_EQ(s.describe(QStringLiteral("#%1.Edit.DisplayOnly").arg(c)), QStringLiteral("yes")) << c;
    }
}

// The lists of 收费参数设置, 收费项目设置 and 结算方式, styled as their window styles them, show the
// longest names the receipt prints whole: a column too narrow for a stored value grows to it and
// the columns after it move along, so that a name never reads as a shorter one.
TEST(ReferenceViews, SettingsListsShowTheLongestNamesWhole)
{
    platform::ui::FixedLayoutDpi dpi(96, 96);
    const struct {
        const char *view;
        QList<std::pair<const char *, QString>> row;
    } cases[] = {
        {"d_listdw", {{"dwmc", QStringLiteral("青石县青石镇东关新村社区卫生服务中心")}, {"xylx", QStringLiteral("中西医结合专科医院")},
                      {"dz", QStringLiteral("青石县青石镇东关路1号")}}},
        {"d_listsfxm", {{"sfxm2", QStringLiteral("一次性医用耗材费")}, {"sfxm", QStringLiteral("其他")}}},
        {"d_listsfxm", {{"sfxm2", QStringLiteral("中药饮片加工费")}, {"sfxm", QStringLiteral("医药费")}}},
        {"d_list_jsfs", {{"jsfs", QStringLiteral("城乡居民基本医疗保险")}, {"bz", QStringLiteral("居民")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        platform::dataview::DataView list;
        list.setDataObject(QString::fromLatin1(c.view));
        ASSERT_TRUE(list.store().hasDefinition()) << list.store().lastError().toStdString();
        uf_setdwlist(&list, 1);
        DataStore &store = list.store();
        const long row = store.insertRow(0);
        for (const auto &[column, value] : c.row)
            store.setItem(row, QString::fromLatin1(column), value);
        const platform::dataview::PaintOptions options;
        testing_support::TextRecorder device(QSize(3000, 400));
        {
            QPainter p(&device);
            platform::dataview::paintView(p, store, options);
        }
        for (const auto &[column, value] : c.row) {
            const QRectF box = platform::dataview::objectRect(store, options, QString::fromLatin1(column), row);
            EXPECT_EQ(device.inside(box).text, value) << column;
        }
    }
}

TEST(ReferenceViews, EditStylesCodeTablesAndFormats)
{
    struct Case { QString view, property, value; };
    const Case cases[] = {
        {QStringLiteral("d_editdw"), QStringLiteral("xsw.EditMask.Mask"), QStringLiteral("#0")},
        {QStringLiteral("d_editdw"), QStringLiteral("xsw.EditMask.SpinRange"), QStringLiteral("0~2")},
        {QStringLiteral("d_editdw"), QStringLiteral("mrlx.Values"), QStringLiteral("医合\t0/自费\t1/")},
        {QStringLiteral("d_editdw"), QStringLiteral("iflxh.Values"), QStringLiteral("禁止\t0/允许\t1/")},
        {QStringLiteral("d_editdw"), QStringLiteral("ifrq.Edit.Style"), QStringLiteral("ddlb")},
        {QStringLiteral("d_editdw"), QStringLiteral("xylx.TabSequence"), QStringLiteral("20")},
        {QStringLiteral("d_editdw"), QStringLiteral("dz.TabSequence"), QStringLiteral("40")},
        {QStringLiteral("d_listdw"), QStringLiteral("mrlx.Edit.Style"), QStringLiteral("radiobuttons")},
        {QStringLiteral("d_edityh"), QStringLiteral("mm.Edit.Password"), QStringLiteral("yes")},
        {QStringLiteral("d_edityh"), QStringLiteral("mm.Edit.Limit"), QStringLiteral("20")},
        {QStringLiteral("d_edityh"), QStringLiteral("mm.ColType"), QStringLiteral("char(128)")},
        {QStringLiteral("d_edityh"), QStringLiteral("gly.Values"), QStringLiteral("是\t是/否\t否/")},
        {QStringLiteral("d_edityh"), QStringLiteral("gly.Initial"), QStringLiteral("否")},
        {QStringLiteral("d_editks"), QStringLiteral("iftygs.Values"), QStringLiteral("是\t1/否\t0/")},
        {QStringLiteral("d_editks"), QStringLiteral("bt.EditMask.Mask"), QStringLiteral("###,###.0")},
        {QStringLiteral("d_editks"), QStringLiteral("bt.Format"), QStringLiteral("###,###,##0.00")},
        {QStringLiteral("d_listks"), QStringLiteral("bt.Format"), QStringLiteral("###,###,##0.00")},
        {QStringLiteral("d_editsfxm"), QStringLiteral("sfxm.Edit.Style"), QStringLiteral("radiobuttons")},
        {QStringLiteral("d_editsfxm"), QStringLiteral("sfxm.Values"), QStringLiteral("医药费\t医药费/诊查费\t诊查费/治疗费\t治疗费/其他\t其他/")},
        {QStringLiteral("d_editsfxm"), QStringLiteral("mrje.Format"), QStringLiteral("###,###,##0.00")},
        {QStringLiteral("d_editsfxm"), QStringLiteral("ifzf.Values"), QStringLiteral("是\t1/否\t0/")},
        {QStringLiteral("d_listsfxm"), QStringLiteral("DataWindow.Sort"), QStringLiteral("sfxm A")},
        {QStringLiteral("d_editbxbl"), QStringLiteral("ylzl.Values"), QStringLiteral("普通收费\t普通收费/合作医疗\t合作医疗/")},
        {QStringLiteral("d_editbxbl"), QStringLiteral("qfx.EditMask.Mask"), QStringLiteral("###,###.0")},
        {QStringLiteral("d_editbxbl"), QStringLiteral("bxbl.Format"), QStringLiteral("0%")},
        {QStringLiteral("d_listbxbl"), QStringLiteral("bxbl.Format"), QStringLiteral("0%")},
        {QStringLiteral("d_editbxbl"), QStringLiteral("ifxg.Values"), QStringLiteral("是\t1/否\t0/")},
        {QStringLiteral("d_editsfxmbxbl"), QStringLiteral("ylzl.Edit.Style"), QStringLiteral("radiobuttons")},
        {QStringLiteral("d_editbxblts"), QStringLiteral("bxbl.Format"), QStringLiteral("0.00")},
        {QStringLiteral("d_editbxblts"), QStringLiteral("sfxm2_t.Text"), QStringLiteral("收费项目")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.view + QLatin1Char(' ') + c.property).toStdString());
        DataStore s(c.view);
        ASSERT_TRUE(s.hasDefinition()) << s.lastError().toStdString();
        EXPECT_EQ(s.describe(c.property), c.value);
    }
}

TEST(ReferenceViews, TextFieldsAreLimitedToTheirColumnInGbkBytes)
{
    for (const QString &name : {QStringLiteral("d_editdw"), QStringLiteral("d_edityh"), QStringLiteral("d_editks"),
                                QStringLiteral("d_editys"), QStringLiteral("d_editsfxm"), QStringLiteral("d_editsfxmbxbl"),
                                QStringLiteral("d_edit_jsfs"), QStringLiteral("d_editbxbl")}) {
        DataStore s(name);
        for (int c = 1; c <= s.columnTotal(); ++c) {
            const QString type = s.describe(QStringLiteral("#%1.ColType").arg(c));
            const QString style = s.describe(QStringLiteral("#%1.Edit.Style").arg(c));
            if (!type.startsWith(QLatin1String("char(")) || style != QLatin1String("edit"))
                continue;
            const QString limit = s.describe(QStringLiteral("#%1.Edit.Limit").arg(c));
            const QString expected = s.columnName(c) == QLatin1String("mm") ? QStringLiteral("20") : type.mid(5).chopped(1);
            EXPECT_EQ(limit, expected) << name.toStdString() << " " << s.columnName(c).toStdString();
        }
    }
}

// --- the per-item ratio file window ---------------------------------------------------------

namespace {

struct RatioFile {
    explicit RatioFile(const QByteArray &bytes)
    {
        QFile f(w_sgxmbxbl::fileName());
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    ~RatioFile() { QFile::remove(w_sgxmbxbl::fileName()); }
};

} // namespace

TEST(RatioFileWindow, ReadsTheGbkFileOrRefusesABrokenOne)
{
    using platform::text::toGbk;
    struct Case { const char *what; bool exists; QByteArray bytes; long rows; bool error; };
    const Case cases[] = {
        {"three lines", true,
         toGbk(QStringLiteral("合作医疗\t门诊\t西药费\t0.8\r\n合作医疗\t住院\t手术费\t0.7\r\n普通收费\t急诊\t检查费\t0\r\n")), 3, false},
        {"no line ending at the end", true, toGbk(QStringLiteral("合作医疗\t门诊\t西药费\t0.5")), 1, false},
        {"empty file", true, QByteArray(), 0, false},
        {"missing file", false, QByteArray(), 0, true},
        {"ratio that is no number", true, toGbk(QStringLiteral("合作医疗\t门诊\t西药费\t八成\n")), 0, true},
        {"too few fields", true, toGbk(QStringLiteral("合作医疗\t门诊\t0.8\n")), 0, true},
        {"too many fields", true, toGbk(QStringLiteral("合作医疗\t门诊\t西药费\t0.8\t多余\n")), 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        platform::ui::ScriptedResponder responder;
        std::unique_ptr<RatioFile> file;
        if (c.exists)
            file = std::make_unique<RatioFile>(c.bytes);
        QPointer<w_sgxmbxbl> w = new w_sgxmbxbl;
        w->show();
        EXPECT_EQ(w->dw_1->store().rowCount(), c.rows);
        ASSERT_EQ(responder.boxes().size(), c.error ? 1 : 0);
        if (c.error) {
            EXPECT_EQ(responder.boxes()[0].title, QStringLiteral("错误提示"));
            EXPECT_EQ(responder.boxes()[0].text, QStringLiteral("获取收费项目报销比例数据出错！"));
        }
        if (c.rows == 3) {
            EXPECT_EQ(w->dw_1->store().getItemString(1, QStringLiteral("sfxm2")), QStringLiteral("西药费"));
            EXPECT_EQ(platform::dataview::formatValue(w->dw_1->store().getItem(1, QStringLiteral("bxbl")),
                                                      w->dw_1->store().describe(QStringLiteral("bxbl.Format"))),
                      QStringLiteral("0.80"));
        }
        // Esc closes it like "关闭".
        QTest::keyClick(w.data(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}
