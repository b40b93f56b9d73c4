/*
 * Tests the advert rotation manager against hand-built XML lists. A recording pane keeps each
 * address the manager asks it to open, and a reach check answers at once, true unless the address
 * is listed as unreachable. Each test runs in its own temporary working folder, so adlog.INI
 * starts absent and never carries over between tests; the manager stores one key per advert type
 * there, under section gg. Most tests advance the rotation by calling timer() directly, then
 * compare the pages shown, the stored names and the timer's interval. A few let the real timer, a
 * real browser pane or a real connection check run instead.
 */
#include "news/u_ggmanger.h"

#include "platform/browser/browser_pane.h"
#include "platform/dataview/store.h"
#include "platform/os/ini.h"
#include "tests/support/loopback.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using news::u_ggmanger;
using platform::dataview::DataStore;

namespace {

// Runs the test in a data folder of its own, where the state file lives.
class DataFolder {
public:
    // m_dir is declared first, so the temporary folder exists before the body makes it current; a
    // relative name such as adlog.INI then resolves inside it.
    DataFolder() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    // The body runs before the members are destroyed, so the previous folder is current again
    // before QTemporaryDir removes its own; nested DataFolders unwind in reverse order.
    ~DataFolder() { QDir::setCurrent(m_previous); }
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Records every address the manager navigates to, in order, without loading anything, so a test
// can compare the exact sequence of pages requested.
class RecordingPane : public news::AdvertPane {
public:
    void navigate(const QString &address) override { shown << address; }
    QStringList shown;
};

// A field held as nullopt is left out of the XML entirely, which differs from an empty string,
// which yields an empty element.
struct Ad {
    std::optional<QString> gglx, ggmc, wz, listtime;
};

// An XML parser turns a literal CR LF pair in text into a single LF, so CR and LF become character
// references here; the name tests need the exact characters back.
QString escaped(const QString &text)
{
    QString out = text.toHtmlEscaped();
    out.replace(u'\r', QStringLiteral("&#13;")).replace(u'\n', QStringLiteral("&#10;"));
    return out;
}

// The list as the import template lays it out; a field left unset is left out.
QString adList(const QList<Ad> &ads)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\" standalone=\"no\"?>\n<untitled>\n");
    // Each entry becomes one untitled_row, with its fields in the fixed order gglx, ggmc, wz,
    // listtime.
    for (const Ad &ad : ads) {
        xml += QStringLiteral("<untitled_row __pbband=\"detail\">");
        const auto field = [&](const char *name, const std::optional<QString> &v) {
            if (v)
                xml += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), escaped(*v));
        };
        field("gglx", ad.gglx);
        field("ggmc", ad.ggmc);
        field("wz", ad.wz);
        field("listtime", ad.listtime);
        xml += QStringLiteral("</untitled_row>\n");
    }
    return xml + QStringLiteral("</untitled>\n");
}

// The address is always page(name), so a shown page maps back to its entry's name; the default 5
// seconds gives a 5000 ms interval.
Ad ad(const QString &type, const QString &name, const QString &seconds = QStringLiteral("5"))
{
    return {type, name, QStringLiteral("http://ads.example/") + name, seconds};
}

QString stateOf(const QString &type)
{
    return platform::os::iniRead(QStringLiteral("adlog.INI"), QStringLiteral("gg"), type,
                                 QStringLiteral("<none>"));
}

// Seeds the stored name before a manager starts, to control where it resumes.
void setState(const QString &type, const QString &name)
{
    ASSERT_TRUE(platform::os::iniWrite(QStringLiteral("adlog.INI"), QStringLiteral("gg"), type, name));
}

// Splitting on CR LF and dropping empty lines makes the count the section header plus one line per
// key; a missing file gives an empty list.
QStringList stateLines()
{
    QFile file(QStringLiteral("adlog.INI"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Every reachable address, answered at once; the tests never touch the network.
std::unique_ptr<u_ggmanger> manager(QSet<QString> unreachable = {})
{
    // The lambda keeps its own copy of the set, so it outlives this call; each check answers
    // synchronously, inside the manager's own call.
    auto m = std::make_unique<u_ggmanger>();
    m->setReachCheck([unreachable](const QString &a, const news::ReachAnswer &answer) {
        answer(!unreachable.contains(a));
    });
    return m;
}

// The default check's answer, waited for.
std::optional<bool> probed(const QString &address, int timeoutMs = news::defaultProbeMilliseconds)
{
    // Set from the callback; the wait allows five seconds beyond the probe's own limit, and
    // nullopt comes back if no answer arrives.
    std::optional<bool> reached;
    news::probeAddress(address, [&](bool r) { reached = r; }, timeoutMs);
    // The check keeps its own time limit: an answer that never comes is a fault of the check.
    if (!QTest::qWaitFor([&] { return reached.has_value(); }, timeoutMs + 5000))
        ADD_FAILURE() << "the check of " << address.toStdString() << " gave no answer, though its limit was "
                      << timeoutMs << " ms";
    return reached;
}

// The two types the tests rotate; they also serve as keys in the state file.
const QString bottom = QStringLiteral("bottomson");
const QString right = QStringLiteral("rightson");

// The same address ad() gives an entry of that name.
QString page(const char *name) { return QStringLiteral("http://ads.example/") + QLatin1String(name); }

} // namespace

// With B stored among bottomson entries A, B, C, the start shows C, then A, then B. A stored name
// not found among this type's entries, including one that belongs to a rightson entry, restarts at
// the first entry.
TEST(AdRotation, ShowsEntriesOfItsTypeInTurnAndResumesAfterTheOneStoredLast)
{
    const QList<Ad> list{ad(bottom, "A"), ad(right, "R1"), ad(bottom, "B"), ad(bottom, "C"),
                         ad(right, "R2")};
    const QList<Ad> sameName{ad(bottom, "A"), ad(bottom, "B"),
                             {bottom, QStringLiteral("A"), QStringLiteral("http://ads.example/A2"),
                              QStringLiteral("5")}};
    // pages holds the page shown by uf_setggdata2 and then one per timer step, so the loop makes
    // pages.size() - 1 steps.
    struct Case {
        const char *what;
        QList<Ad> list;
        std::optional<QString> stored;
        QStringList pages;  // the page at once, then one per step
    } cases[] = {
        {"no state file", list, std::nullopt, {page("A"), page("B"), page("C"), page("A"), page("B")}},
        {"B stored", list, QStringLiteral("B"), {page("C"), page("A"), page("B")}},
        {"last stored wraps", list, QStringLiteral("C"), {page("A"), page("B")}},
        {"unknown name", list, QStringLiteral("Z"), {page("A"), page("B")}},
        {"blank name", list, QStringLiteral("   "), {page("A"), page("B")}},
        {"name taken by a rightson entry", list, QStringLiteral("R1"), {page("A")}},
        {"shared name finds the first", sameName, QStringLiteral("A"),
         {page("B"), page("A2"), page("A")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        if (c.stored)
            setState(bottom, *c.stored);
        RecordingPane pane;
        auto m = manager();
        m->uf_setggdata2(&pane, adList(c.list), bottom);
        // The state is sampled before each step and once after the last, giving one name per page
        // shown; each must be the name of the page just shown.
        QStringList names;
        for (qsizetype i = 1; i < c.pages.size(); ++i) {
            names << stateOf(bottom);
            m->timer();
        }
        names << stateOf(bottom);
        EXPECT_EQ(pane.shown, c.pages);
        // Every page shown is the one recorded.
        QStringList expectedNames;
        // A page's name is its last path segment, except A2, whose row is also named A. In the
        // sameName case the stored A matches the first A, so the rotation resumes at B.
        for (const QString &p : c.pages)
            expectedNames << (p.endsWith(u"A2") ? QStringLiteral("A") : p.section(u'/', -1));
        EXPECT_EQ(names, expectedNames);
        // A bottomson rotation never writes the rightson key.
        EXPECT_EQ(stateOf(right), QStringLiteral("<none>"));
    }
}

// A row's own seconds set its interval. Zero, negative, missing or empty seconds give 20000 ms for
// the page shown first and 10000 ms when it is reached later, and 40000 seconds comes out as 32767
// seconds.
TEST(AdRotation, EachPageStaysForItsOwnSecondsWithDefaultsForTheFirstAndLaterPages)
{
    struct Case {
        const char *what;
        std::optional<QString> seconds;
        int first, later;  // milliseconds
    } cases[] = {
        {"own seconds", QStringLiteral("7"), 7000, 7000},
        {"zero", QStringLiteral("0"), 20000, 10000},
        {"negative", QStringLiteral("-3"), 20000, 10000},
        {"missing", std::nullopt, 20000, 10000},
        {"empty", QStringLiteral(""), 20000, 10000},
        {"beyond 16 bits", QStringLiteral("40000"), 32767000, 32767000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        RecordingPane pane;
        auto m = manager();
        Ad one = ad(bottom, "A");
        one.listtime = c.seconds;
        // A carries the case's seconds and B always 2. The intervals read are A's at the start,
        // B's 2000 ms after one step, then A's again as a later page.
        m->uf_setggdata2(&pane, adList({one, ad(bottom, "B", QStringLiteral("2"))}), bottom);
        ASSERT_TRUE(m->rotationTimer().isActive());
        EXPECT_EQ(m->rotationTimer().interval(), c.first);
        m->timer();
        EXPECT_EQ(m->rotationTimer().interval(), 2000);
        m->timer();
        EXPECT_EQ(m->rotationTimer().interval(), c.later);
        EXPECT_TRUE(m->rotationTimer().isActive());
        // Two steps from A lead back to A, the first row; idle is 0, so il_currentgg counts rows
        // from 1.
        EXPECT_EQ(m->il_currentgg(), 1);
    }
}

// Each page lasts one second, so the real timer shows B and records it within the three-second
// wait.
TEST(AdRotation, TheTimerItselfMovesToTheNextPage)
{
    DataFolder folder;
    RecordingPane pane;
    auto m = manager();
    m->uf_setggdata2(&pane, adList({ad(bottom, "A", "1"), ad(bottom, "B", "1")}), bottom);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.shown.size() >= 2; }, 3000));
    EXPECT_EQ(pane.shown.mid(0, 2), (QStringList{page("A"), page("B")}));
    EXPECT_EQ(stateOf(bottom), QStringLiteral("B"));
}

TEST(AdRotation, DestroyingTheManagerStopsTheRotation)
{
    DataFolder folder;
    RecordingPane pane;
    {
        auto m = manager();
        m->uf_setggdata2(&pane, adList({ad(bottom, "A", "1"), ad(bottom, "B", "1")}), bottom);
        ASSERT_TRUE(m->rotationTimer().isActive());
    }
    // 1300 ms is past A's one-second interval, so a timer still running would already have shown
    // B.
    QTest::qWait(1300);
    EXPECT_EQ(pane.shown, QStringList{page("A")});
    EXPECT_EQ(stateOf(bottom), QStringLiteral("A"));
}

// None of these gives a bottomson row that can be shown. The manager then shows nothing, leaves
// the timer stopped and its index at 0, and creates no state file.
TEST(AdRotation, ListsWithoutUsableEntriesLeaveTheManagerIdle)
{
    struct Case {
        const char *what;
        QString xml;
    } cases[] = {
        {"empty text", QString()},
        {"empty list", adList({})},
        {"only other types", adList({ad(right, "R1"), ad(right, "R2")})},
        {"malformed", QStringLiteral("<untitled><untitled_row><gglx>bottomson</gglx><ggmc>A")},
        {"not xml", QStringLiteral("bottomson\tA\thttp://x\t5")},
        {"seconds that are no number", adList({{bottom, QStringLiteral("A"),
                                                QStringLiteral("http://x"), QStringLiteral("soon")}})},
        {"type missing", adList({{std::nullopt, QStringLiteral("A"), QStringLiteral("http://x"),
                                  QStringLiteral("5")}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder;
        RecordingPane pane;
        auto m = manager();
        m->uf_setggdata2(&pane, c.xml, bottom);
        EXPECT_TRUE(pane.shown.isEmpty());
        EXPECT_FALSE(m->rotationTimer().isActive());
        EXPECT_EQ(m->il_currentgg(), 0);
        EXPECT_FALSE(QFile::exists(QStringLiteral("adlog.INI")));
        m->timer();  // a stray step finds nothing and stays stopped
        EXPECT_FALSE(m->rotationTimer().isActive());
        EXPECT_TRUE(pane.shown.isEmpty());
    }
}

// Entries without a usable address, or whose address the check refuses, are not shown. Each is
// still written to the state file and kept for its own seconds: B's 9 and Blank's 4 appear among
// the intervals.
TEST(AdRotation, MissingOrUnreachableAddressesAreSkippedButStillRecordedAndWaitedOut)
{
    DataFolder folder;
    RecordingPane pane;
    // Only page C is unreachable.
    auto m = manager({page("C")});
    const QList<Ad> list{ad(bottom, "A"),
                         {bottom, QStringLiteral("B"), std::nullopt, QStringLiteral("9")},
                         {bottom, QStringLiteral("Blank"), QStringLiteral("   "), QStringLiteral("4")},
                         ad(bottom, "C"),
                         {bottom, std::nullopt, QStringLiteral("http://ads.example/noname"), QStringLiteral("5")}};
    m->uf_setggdata2(&pane, adList(list), bottom);
    // Names and intervals are read after the start and after each of the four steps, one reading
    // per entry.
    QStringList names{stateOf(bottom)};
    QList<int> intervals{m->rotationTimer().interval()};
    for (int i = 0; i < 4; ++i) {
        m->timer();
        names << stateOf(bottom);
        intervals << m->rotationTimer().interval();
    }
    EXPECT_EQ(pane.shown, (QStringList{page("A"), QStringLiteral("http://ads.example/noname")}));
    // The nameless entry stores an empty value, not an absent key.
    EXPECT_EQ(names, (QStringList{"A", "B", "Blank", "C", ""}));
    EXPECT_EQ(intervals, (QList<int>{5000, 9000, 4000, 5000, 5000}));
}

// Trace: the first call shows A. The malformed list adds no rows but resumes after the stored A,
// showing B. The third call appends A and B again, giving rows A, B, A, B, and resumes after the
// first B at row 3, showing A. The four steps then give B, A, B, A.
TEST(AdRotation, AMalformedSecondListKeepsTheRowsAlreadyThereAndTheSameListTwiceDoublesTheCycle)
{
    DataFolder folder;
    RecordingPane pane;
    auto m = manager();
    const QString list = adList({ad(bottom, "A"), ad(bottom, "B")});
    m->uf_setggdata2(&pane, list, bottom);
    m->uf_setggdata2(&pane, QStringLiteral("<untitled><untitled_row>"), bottom);  // resumes after A
    m->uf_setggdata2(&pane, list, bottom);  // resumes after B, now with four rows
    for (int i = 0; i < 4; ++i)
        m->timer();
    EXPECT_EQ(pane.shown, (QStringList{page("A"), page("B"), page("A"), page("B"), page("A"),
                                       page("B"), page("A")}));
    // Nothing clears the parsed rows between calls, so the store ends with both copies of the
    // list.
    EXPECT_EQ(m->ownStore().rowCount(), 4);
}

TEST(AdRotation, ABlankTypeKeepsOnlyEntriesWithoutATypeAndLeavesTheStateFileAlone)
{
    // An empty key cannot be an INI line, so the untyped rotation always begins at its first entry.
    DataFolder folder;
    RecordingPane pane;
    auto m = manager();
    const QList<Ad> list{ad(bottom, "A"),
                         {std::nullopt, QStringLiteral("U1"), QStringLiteral("http://u/1"), QStringLiteral("5")},
                         {QStringLiteral(""), QStringLiteral("U2"), QStringLiteral("http://u/2"), QStringLiteral("5")}};
    // A type of spaces alone becomes empty. The entry with no type element and the one with an
    // empty element both count as untyped; A is left out.
    m->uf_setggdata2(&pane, adList(list), QStringLiteral("   "));
    EXPECT_EQ(m->is_ggtype(), QString());
    m->timer();
    m->timer();
    // Two steps after U1 wrap back to U1.
    EXPECT_EQ(pane.shown, (QStringList{"http://u/1", "http://u/2", "http://u/1"}));
    EXPECT_FALSE(QFile::exists(QStringLiteral("adlog.INI")));
}

// Each type matches only the entry carrying exactly that type. Even bottomson with a trailing
// space picks up neither A nor B. Whether the type gets a key line depends on safeStateKey.
TEST(AdRotation, HostileTypesAndNamesNeitherWidenTheSelectionNorAddStateLines)
{
    const QStringList types{
        QStringLiteral("a\"b"), QStringLiteral("\" or \"1"), QStringLiteral("x]=y"),
        QStringLiteral("t\r\nu=v"), QStringLiteral("[gg]"), QStringLiteral(";c"),
        QStringLiteral("b*"), QStringLiteral("bottomson ")};
    QList<Ad> list{ad(bottom, "A"), ad(bottom, "B")};
    for (int i = 0; i < types.size(); ++i)
        list << Ad{types[i], QStringLiteral("n%1").arg(i), QStringLiteral("http://h/%1").arg(i),
                   QStringLiteral("5")};
    for (int i = 0; i < types.size(); ++i) {
        SCOPED_TRACE(types[i].toStdString());
        DataFolder folder;
        // Each case gets a fresh folder seeded with bottomson=B, so a stray write to that key or
        // any extra line would show.
        setState(bottom, QStringLiteral("B"));
        RecordingPane pane;
        auto m = manager();
        m->uf_setggdata2(&pane, adList(list), types[i]);
        m->timer();
        // Exactly its own entry, again and again.
        EXPECT_EQ(pane.shown, (QStringList{QStringLiteral("http://h/%1").arg(i),
                                           QStringLiteral("http://h/%1").arg(i)}));
        const QStringList lines = stateLines();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.first(), QStringLiteral("[gg]"));
        EXPECT_EQ(stateOf(bottom), QStringLiteral("B"));
        // A safe type adds its one key; an unsafe one adds nothing.
        const bool safe = news::safeStateKey(types[i]);
        // Three lines are the header, bottomson=B and the type's own key; two means the type was
        // not written.
        EXPECT_EQ(lines.size(), safe ? 3 : 2) << lines.join(u'|').toStdString();
        if (safe)
            EXPECT_EQ(stateOf(types[i]), QStringLiteral("n%1").arg(i));
    }
    // Only these types are asserted directly; for the others, the line count above follows
    // whatever safeStateKey returns.
    EXPECT_TRUE(news::safeStateKey(QStringLiteral("a\"b")));
    for (const char *unsafe : {"x]=y", "t\r\nu=v", "[gg]", ";c", "", "  ", "bottomson "})
        EXPECT_FALSE(news::safeStateKey(QString::fromUtf8(unsafe))) << unsafe;
}

// A stored name is matched exactly, quotes, brackets and spaces included. The name with line
// breaks is shown but never written, so the file keeps its two lines and gains no rightson key.
TEST(AdRotation, HostileNamesAreStoredExactlyOrNotAtAllAndResumeCorrectly)
{
    const QStringList names{QStringLiteral("q\"uote\""), QStringLiteral("k=v"), QStringLiteral("]x["),
                            QStringLiteral("evil\r\n[gg]\r\nrightson=owned"), QStringLiteral(" pad ")};
    QList<Ad> list;
    for (int i = 0; i < names.size(); ++i)
        list << Ad{bottom, names[i], QStringLiteral("http://h/%1").arg(i), QStringLiteral("5")};
    DataFolder folder;
    RecordingPane pane;
    QStringList stored;
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        // A fresh manager each time resumes after the name stored by the one before.
        auto m = manager();
        // Each manager shows one page when it starts and records it; the pane collects all five
        // starts.
        m->uf_setggdata2(&pane, adList(list), bottom);
        stored << stateOf(bottom);
    }
    // The name with line breaks is not written, so the state stays at the one before it and the
    // next start shows that line-break entry again.
    EXPECT_EQ(stored, (QStringList{names[0], names[1], names[2], names[2], names[2]}));
    // Only the first four are checked; the fifth start repeats h/3.
    EXPECT_EQ(pane.shown.mid(0, 4), (QStringList{"http://h/0", "http://h/1", "http://h/2", "http://h/3"}));
    EXPECT_EQ(stateLines().size(), 2);
    EXPECT_EQ(stateOf(right), QStringLiteral("<none>"));

    // Reached through the timer, the other names round-trip exactly.
    DataFolder again;
    // again is made while folder is current and restores it when destroyed. In the empty new
    // folder, this manager starts at the padded name and stores it with its spaces.
    auto m = manager();
    m->uf_setggdata2(&pane, adList({list[4], list[0]}), bottom);
    EXPECT_EQ(stateOf(bottom), names[4]);
    // The second manager finds the padded name in row 1 and shows the next row, h/0.
    auto resumed = manager();
    pane.shown.clear();
    resumed->uf_setggdata2(&pane, adList({list[4], list[0]}), bottom);
    EXPECT_EQ(pane.shown, QStringList{"http://h/0"});
}

// With a caller's store, the start shows the store's first bottomson row, neither reading nor
// writing the stored Z. Later steps record as they do for text lists. After the store is emptied,
// the next step stops the timer and shows nothing.
TEST(AdRotation, ACallersStoreStartsAtItsFirstEntryWithoutTheStateFileAndStopsWhenEmptied)
{
    DataFolder folder;
    setState(bottom, QStringLiteral("Z"));
    DataStore store(QStringLiteral("d_ggdata"));
    // importXml reports the rows read; the rightson row R is then filtered out by type.
    ASSERT_EQ(store.importXml(adList({ad(right, "R"), ad(bottom, "A"), ad(bottom, "B")})), 3);
    RecordingPane pane;
    auto m = manager();
    m->uf_setggdata(&pane, &store, bottom);
    EXPECT_EQ(stateOf(bottom), QStringLiteral("Z"));  // neither read nor written at the start
    m->timer();
    EXPECT_EQ(stateOf(bottom), QStringLiteral("B"));  // the steps record as always
    m->timer();
    EXPECT_EQ(pane.shown, (QStringList{page("A"), page("B"), page("A")}));
    // Header plus the bottomson key only.
    EXPECT_EQ(stateLines().size(), 2);

    store.reset();
    m->timer();
    EXPECT_FALSE(m->rotationTimer().isActive());
    EXPECT_EQ(pane.shown.size(), 3);
}

// A real BrowserPane receives a local file path. After the pane is destroyed, a step only records
// the next name and keeps the timer running.
TEST(AdRotation, DrivesAWindowsBrowserPaneAndLetsGoOfItWhenThePaneCloses)
{
    DataFolder folder;
    // A local page of the data folder's pages.
    ASSERT_TRUE(QDir(folder.path(QString())).mkpath(QStringLiteral("html")));
    QFile html(folder.path(QStringLiteral("html/a.html")));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body>A</body></html>");
    html.close();
    auto pane = std::make_unique<platform::browser::BrowserPane>(QStringLiteral("ole_bottomson"));
    auto m = manager();
    const QList<Ad> list{{bottom, QStringLiteral("A"), html.fileName(), QStringLiteral("5")},
                         {bottom, QStringLiteral("B"), html.fileName(), QStringLiteral("5")}};
    m->uf_setggdata2(pane.get(), adList(list), bottom);
    EXPECT_EQ(pane->location(), html.fileName());
    pane.reset();
    m->timer();  // the pane is gone: the step records and waits, nothing else
    EXPECT_EQ(stateOf(bottom), QStringLiteral("B"));
    EXPECT_TRUE(m->rotationTimer().isActive());
}

// The default probe answers false for empty, blank and malformed text and for non-network schemes
// such as file and mailto.
TEST(AdRotation, TheDefaultReachabilityCheckRefusesWhatIsNoNetworkAddress)
{
    for (const char *address : {"", "   ", "not an address", "file:///tmp/a.html", "mailto:a@b",
                                "http://", "http://[bad"})
        EXPECT_EQ(probed(QString::fromUtf8(address)), std::optional<bool>(false)) << address;
}

// Both managers parse the same text and write to one adlog.INI under their own keys. The file
// lists keys in the order first written, bottomson first because its manager started first.
TEST(AdRotation, TheQueryWindowsTwoManagersShareOneListAndOneStateFile)
{
    DataFolder folder;
    const QString list = adList({ad(bottom, "A"), ad(right, "R1"), ad(bottom, "B"), ad(right, "R2")});
    RecordingPane bottomPane, rightPane;
    auto bottomManager = manager();
    auto rightManager = manager();
    bottomManager->uf_setggdata2(&bottomPane, list, bottom);
    rightManager->uf_setggdata2(&rightPane, list, right);
    // Right steps R1 to R2 and back to R1; bottom steps A to B, leaving bottomson=B and
    // rightson=R1.
    rightManager->timer();
    rightManager->timer();
    bottomManager->timer();
    EXPECT_EQ(bottomPane.shown, (QStringList{page("A"), page("B")}));
    EXPECT_EQ(rightPane.shown, (QStringList{page("R1"), page("R2"), page("R1")}));
    EXPECT_EQ(stateLines(), (QStringList{"[gg]", "bottomson=B", "rightson=R1"}));
}

// Checks are queued instead of answered, so the test decides when each answer arrives; only an
// answer for the entry still current reaches the pane.
TEST(AdRotation, AnAnswerForAnEntryNoLongerCurrentShowsNothing)
{
    DataFolder folder;
    struct Question {
        QString address;
        news::ReachAnswer answer;
    };
    QList<Question> pending;
    RecordingPane pane;
    // Built directly rather than through manager(), to install the queuing check.
    auto m = std::make_unique<u_ggmanger>();
    m->setReachCheck([&](const QString &a, const news::ReachAnswer &answer) { pending.append({a, answer}); });
    m->uf_setggdata2(&pane, adList({ad(bottom, "A"), ad(bottom, "B")}), bottom);
    m->timer();
    // One question for A at the start and one for B after the step.
    ASSERT_EQ(pending.size(), 2);
    pending[0].answer(true);  // A's server answered after the rotation moved on to B
    EXPECT_TRUE(pane.shown.isEmpty());
    pending[1].answer(true);
    EXPECT_EQ(pane.shown, QStringList{page("B")});
    // This step asks about A again, the third question; its answer arrives after the manager is
    // destroyed and must show nothing.
    m->timer();
    m.reset();
    pending[2].answer(true);  // the manager is gone
    EXPECT_EQ(pane.shown, QStringList{page("B")});
}

TEST(AdRotation, AServerThatNeverAnswersDoesNotHoldTheWindow)
{
    // The test is skipped unless quiet reports a loopback address that does not answer.
    testsupport::StalledPort quiet;
    if (!quiet.stalled())
        GTEST_SKIP() << "this machine answers every loopback connection";
    DataFolder folder;
    RecordingPane pane;
    u_ggmanger m;
    // Each check waits up to 1500 ms while each page lasts one second, so the rotation must
    // advance without waiting for any answer.
    m.setReachCheck(news::connectionProbe(1500));
    const QList<Ad> list{{bottom, QStringLiteral("A"), quiet.address(QStringLiteral("/a")), QStringLiteral("1")},
                         {bottom, QStringLiteral("B"), quiet.address(QStringLiteral("/b")), QStringLiteral("1")}};
    // The ticker counts event-loop turns every 50 ms; a count of 0 right after uf_setggdata2 shows
    // the call did not run the loop while checking A.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    m.uf_setggdata2(&pane, adList(list), bottom);
    EXPECT_EQ(ticks, 0) << "the call returned before the event loop ran";
    EXPECT_EQ(stateOf(bottom), QStringLiteral("A"));
    // The rotation goes on each second while every check waits for its time limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stateOf(bottom) == QStringLiteral("B"); }, 5000));
    // Over these two seconds the ticker should fire about 40 times. More than 30 shows the loop
    // kept running, and the empty pane shows no check reported a page reachable.
    QTest::qWait(2000);
    EXPECT_GT(ticks, 30) << "the event loop ran while the server stayed silent";
    EXPECT_TRUE(pane.shown.isEmpty());
}
