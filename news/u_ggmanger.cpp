/*
 * Rotates advertisement pages: an entry point binds a pane and a store, start picks the first
 * entry of the type (the one after the remembered entry when resuming), shows it and arms the
 * repeating timer. Each tick moves one entry on and wraps at the end. The entries are searched
 * again on every step, so rows added or removed take effect at the next tick.
 */
#include "news/u_ggmanger.h"

#include "platform/dataview/store.h"
#include "platform/os/ini.h"

#include <algorithm>
#include <limits>

using platform::dataview::DataStore;

namespace news {

namespace {

bool controlCharacter(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// The list keeps seconds in a 16-bit whole number; larger values stay at its largest.
int seconds(const QVariant &value, int fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        return fallback;
    // Invalid, non-numeric or below-1 values give the fallback; others are clamped, then
    // truncated: 2.9 gives 2, 0.5 gives the fallback, 70000 gives 32767.
    const double clamped = std::clamp(d, double(std::numeric_limits<qint16>::min()),
                                      double(std::numeric_limits<qint16>::max()));
    const int whole = int(clamped);
    return whole < 1 ? fallback : whole;
}

} // namespace

bool safeStateKey(const QString &key)
{
    // Blanks around a key are not part of it in the file, so such a key would land on another.
    if (key.isEmpty() || key != key.trimmed() || key.startsWith(u';'))
        return false;
    // "=" would split the key, brackets would read as a section header, and a control character
    // could break the line.
    return std::none_of(key.cbegin(), key.cend(), [](QChar c) {
        return controlCharacter(c) || c == u'=' || c == u'[' || c == u']';
    });
}

bool safeStateValue(const QString &value)
{
    // Tab is the one control character allowed; a line break would start another line of the file.
    return std::none_of(value.cbegin(), value.cend(),
                        [](QChar c) { return controlCharacter(c) && c != u'\t'; });
}

u_ggmanger::u_ggmanger()
    : m_ownStore(std::make_unique<DataStore>(QStringLiteral("d_ggdata"))),
      m_store(m_ownStore.get())
{
    m_timer.setSingleShot(false);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { timer(); });
}

u_ggmanger::~u_ggmanger()
{
    m_timer.stop();
}

void u_ggmanger::uf_setggdata2(platform::browser::BrowserPane *iecontrol, const QString &ggdata,
                               const QString &ggtype)
{
    m_shower.hold(iecontrol);
    // Switches back to the own store even after a caller's store was bound.
    m_store = m_ownStore.get();
    // A list that is not well formed adds no rows; the rows already there carry on.
    m_ownStore->importXml(ggdata);
    start(ggtype, true);
}

void u_ggmanger::uf_setggdata2(AdvertPane *iecontrol, const QString &ggdata, const QString &ggtype)
{
    m_shower.hold(iecontrol);
    m_store = m_ownStore.get();
    m_ownStore->importXml(ggdata);
    start(ggtype, true);
}

void u_ggmanger::uf_setggdata(platform::browser::BrowserPane *iecontrol, DataStore *ggdata,
                              const QString &ggtype)
{
    m_shower.hold(iecontrol);
    // A guarded pointer: once the caller's store is destroyed it reads null, rowsOfType returns
    // nothing, and the next tick stops the timer.
    m_store = ggdata;
    start(ggtype, false);
}

void u_ggmanger::uf_setggdata(AdvertPane *iecontrol, DataStore *ggdata, const QString &ggtype)
{
    m_shower.hold(iecontrol);
    m_store = ggdata;
    start(ggtype, false);
}

std::vector<long> u_ggmanger::rowsOfType() const
{
    // The type is compared as a value: whatever quotes or operators it holds stay its own text.
    std::vector<long> rows;
    if (!m_store)
        return rows;
    // Rows are 1-based up to rowCount inclusive; gglx must equal the type exactly, case included.
    for (long row = 1; row <= m_store->rowCount(); ++row)
        if (m_store->getItem(row, QStringLiteral("gglx")).toString() == m_type)
            rows.push_back(row);
    return rows;
}

u_ggmanger::Entry u_ggmanger::entry(long row) const
{
    return {m_store->getItem(row, QStringLiteral("ggmc")).toString(),
            m_store->getItem(row, QStringLiteral("wz")).toString(),
            m_store->getItem(row, QStringLiteral("listtime"))};
}

void u_ggmanger::record(const QString &name) const
{
    // A state file that cannot be written only costs the resume point.
    if (safeStateKey(m_type) && safeStateValue(name))
        platform::os::iniWrite(QString::fromLatin1(stateFile), QString::fromLatin1(stateSection),
                               m_type, name);
}

void u_ggmanger::restart(int secs)
{
    m_timer.stop();
    m_timer.start(secs * 1000);
}

void u_ggmanger::start(const QString &ggtype, bool resume)
{
    // A null or blank type is kept as empty text and compared with gglx as such.
    m_type = ggtype.isNull() || blankText(ggtype) ? QStringLiteral("") : ggtype;
    const std::vector<long> rows = rowsOfType();
    const long count = long(rows.size());
    // With no rows of the type nothing else changes; a timer already running finds none at its
    // next tick and stops.
    if (count < 1)
        return;

    long position = 1;
    if (resume && safeStateKey(m_type)) {
        const QString last = platform::os::iniRead(QString::fromLatin1(stateFile),
                                                   QString::fromLatin1(stateSection), m_type,
                                                   QString());
        if (!blankText(last)) {
            for (long i = 0; i < count; ++i) {
                if (entry(rows[std::size_t(i)]).name == last) {
                    // Resumes one past the remembered entry, wrapping: with three entries, a match
                    // at index 2 gives 4 > 3, hence 1; no match leaves 1.
                    position = i + 2 > count ? 1 : i + 2;
                    break;
                }
            }
        }
    }

    const Entry chosen = entry(rows[std::size_t(position - 1)]);
    m_address = chosen.address;
    const int secs = seconds(chosen.seconds, firstDefaultSeconds);
    if (resume)
        record(chosen.name);
    uf_listgg();
    restart(secs);
    m_current = position;
}

void u_ggmanger::timer()
{
    const std::vector<long> rows = rowsOfType();
    const long count = long(rows.size());
    if (count < 1) {
        m_timer.stop();
        return;
    }
    ++m_current;
    // Also catches a list that shrank since the last step, e.g. position 4 when only 2 entries
    // remain goes back to 1.
    if (m_current > count || m_current < 1)
        m_current = 1;
    const Entry chosen = entry(rows[std::size_t(m_current - 1)]);
    record(chosen.name);
    m_address = chosen.address;
    const int secs = seconds(chosen.seconds, stepDefaultSeconds);
    uf_listgg();
    restart(secs);
}

void u_ggmanger::uf_listgg()
{
    m_shower.showWhenReachable(m_address);
}

} // namespace news
