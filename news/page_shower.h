#pragma once

#include "news/address_probe.h"

#include <QString>

#include <memory>

namespace platform::browser { class BrowserPane; }

namespace news {

// What the news objects need of a browser pane: being told to show an address. The window's
// pane is handed over as a BrowserPane; anything else (a test's recorder) implements this.
class AdvertPane {
public:
    virtual ~AdvertPane() = default;
    virtual void navigate(const QString &address) = 0;
};

// Only spaces count as blanks in the news objects' texts, as the lists' authors were told.
bool blankText(const QString &text);

// The page-showing step the rotation manager and the page loader share (uf_listgg): a pane held
// by reference, and an address shown in it once its server answers. The check does not block;
// its answer shows the page only while that request is still the latest one for this pane (no
// later request, no other pane), so a slow server never overwrites a newer page.
class PageShower {
public:
    PageShower();
    ~PageShower();
    PageShower(const PageShower &) = delete;
    PageShower &operator=(const PageShower &) = delete;

    // The pane to drive; a window's pane is held weakly and is no longer navigated once gone.
    void hold(AdvertPane *pane);
    void hold(platform::browser::BrowserPane *pane);
    // Tells the pane to show the text as it is, without a check (a local page).
    void navigate(const QString &address);
    // Shows the address when it is not blank and its server can be reached.
    void showWhenReachable(const QString &address);

    void setReachCheck(ReachCheck check) { m_reach = std::move(check); }

private:
    struct Requests {
        quint64 latest = 0;
    };

    std::unique_ptr<AdvertPane> m_adapter;  // wraps a BrowserPane handed over
    AdvertPane *m_pane = nullptr;
    ReachCheck m_reach;
    // Shared with the answers still outstanding: they see whether they are still the latest
    // request, and that the shower is gone once it is.
    std::shared_ptr<Requests> m_requests;
};

} // namespace news
