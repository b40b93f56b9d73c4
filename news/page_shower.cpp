/*
 * Drives a held pane and shows an address only after a reachability check answers. Each hold and
 * each request increments a shared counter, and an answer navigates only if its number is still
 * the latest. BrowserPaneAdapter keeps the window's BrowserPane through a QPointer, so a destroyed
 * pane is skipped.
 */
#include "news/page_shower.h"

#include "platform/browser/browser_pane.h"

#include <QPointer>

#include <algorithm>

namespace news {

namespace {

class BrowserPaneAdapter : public AdvertPane {
public:
    explicit BrowserPaneAdapter(platform::browser::BrowserPane *pane) : m_pane(pane) {}
    void navigate(const QString &address) override
    {
        if (m_pane)
            m_pane->navigate(address);
    }

private:
    QPointer<platform::browser::BrowserPane> m_pane;
};

} // namespace

bool blankText(const QString &text)
{
    // Empty text counts as blank too, since all_of holds on an empty range.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

PageShower::PageShower() : m_reach(connectionProbe()), m_requests(std::make_shared<Requests>()) {}

PageShower::~PageShower() = default;

void PageShower::hold(AdvertPane *pane)
{
    // Invalidates answers still pending for the previous pane.
    ++m_requests->latest;
    m_adapter.reset();
    m_pane = pane;
}

void PageShower::hold(platform::browser::BrowserPane *pane)
{
    ++m_requests->latest;
    m_adapter = pane ? std::make_unique<BrowserPaneAdapter>(pane) : nullptr;
    m_pane = m_adapter.get();
}

void PageShower::navigate(const QString &address)
{
    if (m_pane)
        m_pane->navigate(address);
}

void PageShower::showWhenReachable(const QString &address)
{
    // The counter is incremented even for a blank address, so a blank request cancels an earlier
    // one still pending.
    const quint64 request = ++m_requests->latest;
    if (blankText(address) || !m_reach)
        return;
    std::weak_ptr<Requests> requests = m_requests;
    m_reach(address, [this, requests, request, address](bool reachable) {
        // The lock fails once the shower is destroyed, so this is never used after that.
        const std::shared_ptr<Requests> alive = requests.lock();
        if (!alive || alive->latest != request || !reachable)
            return;
        navigate(address);
    });
}

} // namespace news
