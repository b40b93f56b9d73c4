/*
 * Fills one pane: show navigates the local address at once, then asks for the web address once it
 * is reachable. The flash timer repeats that request every period, and binding a store with rows
 * makes it once more.
 */
#include "news/u_setgg.h"

#include "platform/dataview/store.h"

#include <algorithm>
#include <limits>

namespace news {

u_setgg::u_setgg()
{
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { timer(); });
}

u_setgg::~u_setgg()
{
    m_timer.stop();
}

void u_setgg::uf_setgg(platform::browser::BrowserPane *iecontrol, const QString &wz, const QString &mrwzlocal)
{
    m_shower.hold(iecontrol);
    show(wz, mrwzlocal);
}

void u_setgg::uf_setgg(AdvertPane *iecontrol, const QString &wz, const QString &mrwzlocal)
{
    m_shower.hold(iecontrol);
    show(wz, mrwzlocal);
}

void u_setgg::show(const QString &wz, const QString &mrwzlocal)
{
    m_address = wz;
    m_localAddress = mrwzlocal;
    // The local page goes first, so the pane shows something while the reachability check runs.
    m_shower.navigate(m_localAddress);
    uf_listgg();
}

void u_setgg::uf_setflash(std::optional<bool> ifflash, std::optional<int> flashtime)
{
    // False or no value stops the timer; otherwise the period is clamped: none or 5 gives 10
    // seconds, 40000 gives 32767.
    if (!ifflash.value_or(false)) {
        m_timer.stop();
        return;
    }
    // The period is a 16-bit number of seconds, as the callers were told.
    const int seconds = std::clamp(flashtime.value_or(minimumFlashSeconds), minimumFlashSeconds,
                                   int(std::numeric_limits<qint16>::max()));
    // A second call replaces the running period.
    m_timer.start(seconds * 1000);
}

void u_setgg::uf_setggdata(platform::browser::BrowserPane *iecontrol, platform::dataview::DataStore *ggdata)
{
    m_shower.hold(iecontrol);
    bindStore(ggdata);
}

void u_setgg::uf_setggdata(AdvertPane *iecontrol, platform::dataview::DataStore *ggdata)
{
    m_shower.hold(iecontrol);
    bindStore(ggdata);
}

void u_setgg::bindStore(platform::dataview::DataStore *ggdata)
{
    m_store = ggdata;
    // A null store or one without rows shows nothing; the store is kept only to count its rows.
    if (m_store && m_store->rowCount() >= 1)
        uf_listgg();
}

void u_setgg::uf_listgg()
{
    m_shower.showWhenReachable(m_address);
}

void u_setgg::timer()
{
    uf_listgg();
}

} // namespace news
