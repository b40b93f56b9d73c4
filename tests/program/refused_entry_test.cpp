// A refused entry of the receipt window as the cashier meets it: the program started on a desktop
// with a window manager, keys and clicks sent as the X server's own input, the real message boxes
// closed with Return, and what the database stored read back.
#include "platform/dataview/view.h"
#include "platform/ui/units.h"
#include "receipts/w_sj.h"
#include "tests/program/workstation.h"
#include "tests/support/connect.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using accessibility::Node;
using accessibility::Reader;
using accessibility::State;
using desktop::DataFolder;
using desktop::Person;
using desktop::waitUntil;
using desktop::Workstation;

const QString kFrameTitle = QStringLiteral("Pellamy2013");
const QString kPrompt = QStringLiteral("操作提示");

// Where the receipt window's fields and buttons lie on the screen. The form is found on the
// screen by the backdrop around it (the sheet's one large block of that colour) and measured, the
// window is laid out here at the scale the form shows, and the points are taken from that layout:
// form fields and grid slots from the form's corner, the buttons from the backdrop's corner.
class ReceiptOnScreen {
public:
    ReceiptOnScreen()
    {
        w_sj sheet;
        m_backdrop = sheet.st_1->palette().color(QPalette::Window).rgb();
    }

    QRgb backdropColour() const { return m_backdrop; }

    // Finds the window on a screen; false when it is not there.
    bool find(const QImage &screen)
    {
        auto backdrop = [&](int x, int y) { return (screen.pixel(x, y) & 0xffffff) == (m_backdrop & 0xffffff); };
        // The block found is the band above the form, as wide as the backdrop.
        const QRect band = desktop::solidBlock(screen, m_backdrop, 200);
        if (band.height() < 4 || band.bottom() + 1 >= screen.height())
            return false;
        const int top = band.bottom() + 1;
        int left = band.x();
        while (left <= band.right() && backdrop(left, top))
            ++left;
        int right = left;
        while (right <= band.right() && !backdrop(right, top))
            ++right;
        int bottom = top;
        while (bottom < screen.height() && !backdrop((left + right) / 2, bottom))
            ++bottom;
        if (right - left < 100 || bottom - top < 100)
            return false;
        // The form is 3657 by 2160 units: at 96 dots to the inch, 800 by 540 pixels. The display
        // may count its dots differently across and down.
        m_dpi.emplace(96.0 * (right - left) / 800.0, 96.0 * (bottom - top) / 540.0);
        m_sheet = std::make_unique<w_sj>();
        m_sheet->layoutControls(QSize(4110, 3116));
        m_sheet->dw_1->store().insertRow(0);
        for (int i = 0; i < 12; ++i)
            m_sheet->dw_2->store().insertRow(0);
        // The views are never shown here: they place their viewports when told their size.
        for (platform::dataview::DataView *view : {m_sheet->dw_1, m_sheet->dw_2}) {
            QResizeEvent resized(view->size(), QSize());
            QCoreApplication::sendEvent(view, &resized);
        }
        m_formAt = QPoint(left, top);
        m_backdropCorner = QPoint(band.right(), bottom - 1 + (top - band.top()));
        return true;
    }

    // The middle of a form field or a grid slot's field ("je_1" in row 1), on the screen.
    QPoint field(const QString &object, long row = 1) const
    {
        const platform::dataview::DataView *view = object.contains(QLatin1Char('_')) ? m_sheet->dw_2 : m_sheet->dw_1;
        const QRect box = view->objectRect(object, row);
        return m_formAt + view->viewport()->mapTo(m_sheet.get(), box.center()) - m_sheet->dw_1->pos();
    }
    QPoint print() const { return button(m_sheet->cb_2); }

private:
    QPoint button(const QPushButton *b) const
    {
        const QRect inner = m_sheet->st_1->contentsRect().translated(m_sheet->st_1->pos());
        return m_backdropCorner + b->geometry().center() - inner.bottomRight();
    }

    QRgb m_backdrop = 0;
    std::optional<platform::ui::FixedLayoutDpi> m_dpi;
    std::unique_ptr<w_sj> m_sheet;
    QPoint m_formAt, m_backdropCorner;
};

// The demo data folder as a unit with no decimals keeps it, the shares typed by hand for an
// ordinary charge, the receipts printed into a file.
QString prepareUnit(const DataFolder &folder)
{
    const QDir dir(folder.path());
    QString error;
    auto tr = testing_support::connectTo(
        QStringLiteral("DRIVER=SQLite3;Database=%1").arg(dir.filePath(QStringLiteral("quillon.db"))), false, &error);
    if (!tr)
        return error;
    for (const char *sql : {"update dw set xsw = 0", "update bxbl set ifxg = 1 where ylzl = '普通收费' and lx = '门诊'"})
        if (tr->execute(QString::fromUtf8(sql)) != 0)
            return tr->SQLErrText;
    if (tr->commit() != 0)
        return tr->SQLErrText;
    return folder.printIntoFile(QStringLiteral("receipt.prn"));
}

// The last receipt stored: its name, the amount of 西药费, and the prepaid, supplementary and
// personal amounts.
struct Stored {
    QString xm;
    QVariant je, yjje, bsje, grje;
};

Stored lastReceipt(const DataFolder &folder)
{
    const QList<QVariantList> form = folder.rows(QStringLiteral("select xm, yjje, bsje, grje, xlh from sfsj order by xlh desc"));
    if (form.isEmpty())
        return {};
    const QVariantList &row = form.first();
    const QList<QVariantList> item = folder.rows(QStringLiteral("select je from sjsfxm where xlh = ? and sfxm2 = ?"),
                                                 {row[4].toString(), QStringLiteral("西药费")});
    return {row[0].toString(), item.isEmpty() ? QVariant() : item.first().value(0), row[1], row[2], row[3]};
}

QString figure(const QVariant &v) { return v.isNull() ? QStringLiteral("<none>") : QString::number(v.toDouble(), 'g', 10); }

// The cashier at the receipt window: the program started on a desktop of its own, in a data
// folder at no decimals; logged in as the first user and the receipt window opened from the
// Receipt menu, by keys; the window found on the screen. With `accessibility` a screen reader's
// bus runs beside it.
class AtTheReceipt : public Workstation {
public:
    explicit AtTheReceipt(bool accessibility = false)
        : Workstation({.accessibility = accessibility, .prepare = prepareUnit}), cashier(person)
    {
    }

    // Why the program could not be brought that far; empty when it was.
    QString open()
    {
        if (const QString failure = start(); !failure.isEmpty())
            return failure;
        if (const QString failure = logIn(); !failure.isEmpty())
            return failure;
        cashier.key(QStringLiteral("alt+s"));
        cashier.key(QStringLiteral("n"));
        QImage screen;
        if (!waitUntil([&] { return receipt.find(screen = cashier.screen()); }, 30000))
            return QStringLiteral("no receipt window on the screen (as it was: %1, %2) %3x%4 colour %5")
                .arg(QDir::current().filePath(QStringLiteral("screen.png")))
                .arg(screen.save(QStringLiteral("screen.png")))
                .arg(screen.width())
                .arg(screen.height())
                .arg(receipt.backdropColour(), 0, 16);
        return QString();
    }

    // Closes the message box that comes with Return, and waits for the window behind it.
    bool closeMessage() const
    {
        if (cashier.waitForActive(kPrompt, 15000).isEmpty())
            return false;
        cashier.key(QStringLiteral("Return"));
        return cashier.waitUntilActive(frame, 15000);
    }
    // Closes with Return each message box that comes, one after the other (the print question,
    // the save's, the notice that it printed), until the window is back; how many came.
    int answerMessages() const { return cashier.answerMessages(kPrompt, frame); }
    // No message box comes for a while.
    bool noMessage() const { return !waitUntil([&] { return !desktop.windowsTitled(kPrompt).isEmpty(); }, 2000); }

    // A patient and a doctor (医生 is seven fields on from 姓名); 西药费 7 in slot 1, eleven fields
    // after the doctor; then back by Shift+Tab `back` fields from slot 2's item, to a field whose
    // text is then selected.
    void fillReceipt(int back) const
    {
        cashier.type(QStringLiteral("DJ"));
        cashier.key(QStringLiteral("Tab"), 7);
        cashier.key(QStringLiteral("Down"));
        cashier.key(QStringLiteral("Tab"), 11);
        cashier.key(QStringLiteral("Down"));
        cashier.key(QStringLiteral("Tab"));
        cashier.type(QStringLiteral("7"));
        cashier.key(QStringLiteral("Tab"));
        cashier.key(QStringLiteral("shift+Tab"), back);
    }

    // 打印, `onToPrint` fields on (its question, any question of the save, the notice that it
    // printed, each answered), then 新建 for the next receipt; what was stored.
    Stored printAndStartAnew(int onToPrint) const
    {
        cashier.key(QStringLiteral("Tab"), onToPrint);
        cashier.key(QStringLiteral("space"));
        EXPECT_GE(answerMessages(), 2);
        const Stored s = lastReceipt(folder);
        // 关闭 and 新建 follow 打印.
        cashier.key(QStringLiteral("Tab"), 2);
        cashier.key(QStringLiteral("space"));
        EXPECT_TRUE(closeMessage()) << "no question for a new receipt";
        return s;
    }

    const Person &cashier;
    ReceiptOnScreen receipt;
};

} // namespace

// At a unit with no decimals, a figure whose key was refused is refused when the field is left,
// whichever way it is left; once the message is closed with Return the focus is back in that
// field with its text selected, so the correction typed next replaces it: the corrected figure
// is what the database stores, and no other field (the patient's name) took the keys.
// The cases are shared out between runs of their own (each starts the program anew), so that
// each run stays short on a busy machine: run `part` takes every kParts-th case from `part` on.
constexpr int kParts = 2;
class RefusedEntryOnTheDesktop : public ::testing::TestWithParam<int> {};

TEST_P(RefusedEntryOnTheDesktop, TheCorrectionAfterTheMessageGoesIntoTheRefusedField)
{
    AtTheReceipt at;
    const QString opened = at.open();
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const Person &cashier = at.cashier;
    const ReceiptOnScreen &receipt = at.receipt;

    struct Route {
        const char *name;
        std::function<void()> leave;
    };
    const Route tab{"Tab", [&] { cashier.key(QStringLiteral("Tab")); }};
    const Route backtab{"Shift+Tab", [&] { cashier.key(QStringLiteral("shift+Tab")); }};
    const Route enter{"Return", [&] { cashier.key(QStringLiteral("Return")); }};
    const Route name{"a click into 姓名", [&] { cashier.click(receipt.field(QStringLiteral("xm"))); }};
    const Route print{"a click on 打印", [&] { cashier.click(receipt.print()); }};
    struct Case {
        const char *field;      // where the figure is typed
        const char *typed;      // a key of it is refused
        const char *fix;        // keys that correct it before the field is left, or none
        Route route;            // how the field is left
        const char *corrected;  // typed once the message is closed; none when no message comes
        double stored;
    };
    // 西药费 7 in slot 1 first; its amount refuses a point at no decimals and a sign, the prepaid
    // amounts a seventh place, the personal share a point.
    const Case cases[] = {
        {"je_1", "12.5", nullptr, tab, "8", 8},
        {"je_1", "12.5", nullptr, backtab, "8", 8},
        {"je_1", "12.5", nullptr, enter, "8", 8},
        {"je_1", "12.5", nullptr, name, "8", 8},
        {"je_1", "12.5", nullptr, print, "8", 8},
        {"je_1", "12.5", "BackSpace", tab, nullptr, 12},  // 125, then 12: taken as it reads
        {"yjje", "1234567", nullptr, tab, "20", 20},
        {"bsje", "1234567", nullptr, enter, "5", 5},
        {"yjje", "1234567", nullptr, print, "30", 30},
        {"grje", "12.5", nullptr, backtab, "9", 9},
        // -30 over the whole field shows 30, refused; that 30 selected again, copied and pasted
        // over itself is typed afresh, and taken.
        {"je_1", "-30", "ctrl+a ctrl+c ctrl+a ctrl+v", tab, nullptr, 30},
    };
    // The fields are reached by keys in their tab order: the form's, the shares typed by hand,
    // then the grid's slots two fields each. How far back from slot 2's item the field of a case
    // lies, and how far on from the field after it 打印 lies, past the grid's last slot.
    const QHash<QString, int> backFromSlot2{{QStringLiteral("je_1"), 1}, {QStringLiteral("grje"), 3},
                                            {QStringLiteral("bsje"), 15}, {QStringLiteral("yjje"), 16}};
    const QHash<QString, int> onToPrint{{QStringLiteral("je_1"), 22}, {QStringLiteral("grje"), 24},
                                        {QStringLiteral("bsje"), 36}, {QStringLiteral("yjje"), 37}};
    for (const Case &c : cases) {
        if ((&c - cases) % kParts != GetParam())
            continue;
        const QString field = QString::fromLatin1(c.field);
        SCOPED_TRACE(field.toStdString() + " " + c.typed + " left by " + c.route.name);
        at.fillReceipt(backFromSlot2.value(field));
        cashier.type(QString::fromLatin1(c.typed));
        if (c.fix)
            for (const QString &keys : QString::fromLatin1(c.fix).split(QLatin1Char(' ')))
                cashier.key(keys);
        c.route.leave();
        if (c.corrected) {
            const QString shot = QDir::current().filePath(QStringLiteral("%1-%2.png").arg(field).arg(&c - cases));
            EXPECT_TRUE(at.closeMessage()) << "no message for the refused figure; the screen: " << shot.toStdString() << " "
                                           << cashier.screen().save(shot);
            // A click on 打印 was spent on the refusal: no print question follows it.
            EXPECT_TRUE(at.noMessage());
            cashier.type(QString::fromLatin1(c.corrected));
            cashier.key(QStringLiteral("Tab"));
        }
        EXPECT_TRUE(at.noMessage()) << "the figure was refused";

        const Stored s = at.printAndStartAnew(onToPrint.value(field));
        EXPECT_EQ(s.xm, QStringLiteral("DJ"));
        const QVariant held = field == QLatin1String("je_1") ? s.je
                              : field == QLatin1String("yjje") ? s.yjje
                              : field == QLatin1String("bsje") ? s.bsje
                                                               : s.grje;
        EXPECT_EQ(figure(held), figure(c.stored));
        ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Part, RefusedEntryOnTheDesktop, ::testing::Range(0, kParts));

// A frame command chosen while slot 1 holds a figure whose key was refused (12.5 at no decimals)
// meets the refusal whichever way it is chosen: by the mouse from the menu bar or the toolbar, by
// keys from the menu, or by its own key (F1). The message comes once; the command does not run,
// since the press or the key that was choosing it is spent; the focus is back in the field, and
// the correction typed next is what is stored. With nothing refused, the same click runs the
// command.
TEST(RefusedEntryAndFrameCommands, ACommandChosenWhileARefusalStandsLeavesTheFocusInTheField)
{
    // The accessibility bus only tells where the menus and the toolbar lie on the screen; the
    // clicks are the display's own.
    AtTheReceipt at(true);
    const QString opened = at.open();
    ASSERT_TRUE(opened.isEmpty()) << opened.toStdString();
    const Person &cashier = at.cashier;
    const Reader r = at.reader();
    QString failure;
    const Node frameNode = at.frameOnTheBus(&failure);
    ASSERT_FALSE(frameNode.isNull()) << failure.toStdString();

    // Where a menu or a toolbar button lies on the screen, when it shows: only the frame, its menu
    // bar and its menus are read, not the sheets.
    auto onScreen = [&](const QString &role, const QString &name) {
        static const QStringList inside{QStringLiteral("frame"), QStringLiteral("menu bar"), QStringLiteral("menu"),
                                        QStringLiteral("popup menu"), QStringLiteral("filler"), QStringLiteral("panel")};
        const Node n = r.find(frameNode, [&](const Node &n) { return r.role(n) == role && r.name(n).trimmed() == name; },
                              [&](const Node &n) { return inside.contains(r.role(n)) || r.role(n) == QLatin1String("menu item"); })
                           .value(0);
        return n.isNull() || !r.hasState(n, State::Showing) ? QRect() : r.extents(n);
    };
    auto clickOn = [&](const QString &role, const QString &name) {
        QRect where;
        EXPECT_TRUE(waitUntil([&] { return !(where = onScreen(role, name)).isEmpty(); }, 15000)) << name.toStdString();
        cashier.click(where.center());
    };
    // The frame's title names the sheet in front.
    const QString receiptInFront = kFrameTitle + QStringLiteral(" - [新建医疗收据]");
    auto refusalShown = [&] { return !at.desktop.windowsTitled(kPrompt).isEmpty(); };
    // A menu command by the mouse: its menu, then the command once the menu shows (unless the
    // press on the menu was spent on a refusal).
    auto fromTheMenu = [&](const QString &menu, const QString &command) {
        clickOn(QStringLiteral("menu item"), menu);
        QRect item;
        if (waitUntil([&] { return refusalShown() || !(item = onScreen(QStringLiteral("menu item"), command)).isEmpty(); }, 15000)
            && !item.isEmpty())
            cashier.click(item.center());
    };

    struct Route {
        const char *name;
        std::function<void()> choose;
    };
    const Route routes[] = {
        {"收据 → 收据管理 by the mouse", [&] { fromTheMenu(QStringLiteral("收据(S)"), QStringLiteral("收据管理(M)")); }},
        {"查询打印 on the toolbar by the mouse", [&] { clickOn(QStringLiteral("push button"), QStringLiteral("查询打印")); }},
        {"收据 → 收据管理 by keys",
         [&] {
             cashier.key(QStringLiteral("alt+s"));
             cashier.key(QStringLiteral("m"));
         }},
        {"查询 → 查询打印 by keys",
         [&] {
             cashier.key(QStringLiteral("alt+q"));
             cashier.key(QStringLiteral("q"));
         }},
        {"用户手册 by F1", [&] { cashier.key(QStringLiteral("F1")); }},
    };
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        at.fillReceipt(1);
        cashier.type(QStringLiteral("12.5"));
        route.choose();
        EXPECT_TRUE(at.closeMessage()) << "no message for the refused figure";
        EXPECT_TRUE(at.noMessage());
        ASSERT_TRUE(at.desktop.windowsTitled(receiptInFront).contains(at.frame)) << "the command ran";
        cashier.type(QStringLiteral("8"));
        cashier.key(QStringLiteral("Tab"));
        EXPECT_TRUE(at.noMessage()) << "the correction was refused";
        const Stored s = at.printAndStartAnew(22);
        EXPECT_EQ(s.xm, QStringLiteral("DJ"));
        EXPECT_EQ(figure(s.je), figure(8));
        ASSERT_TRUE(at.program->isRunning()) << at.program->standardError().toStdString();
    }

    // Nothing refused: the command runs.
    fromTheMenu(QStringLiteral("收据(S)"), QStringLiteral("收据管理(M)"));
    const QString browserInFront = kFrameTitle + QStringLiteral(" - [医疗收据管理]");
    EXPECT_TRUE(waitUntil([&] { return at.desktop.windowsTitled(browserInFront).contains(at.frame); }, 15000))
        << "the browser did not open";
}
