#pragma once

#include "news/page_shower.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <optional>

namespace platform::browser { class BrowserPane; }
namespace platform::dataview { class DataStore; }

namespace news {

// Fills one browser pane of a window: a local page at once, then the web page once its server
// answers, and on request the web page again every period. The caller creates one loader per
// pane and destroys it before the pane goes away; the pane and a store handed in stay the
// caller's.
class u_setgg {
public:
    using ReachCheck = news::ReachCheck;

    static constexpr int minimumFlashSeconds = 10;

    u_setgg();
    ~u_setgg();  // destructor: stops the timer
    u_setgg(const u_setgg &) = delete;
    u_setgg &operator=(const u_setgg &) = delete;

    // Shows mrwzlocal as it is, then wz when it is set and reachable.
    void uf_setgg(platform::browser::BrowserPane *iecontrol, const QString &wz, const QString &mrwzlocal);
    void uf_setgg(AdvertPane *iecontrol, const QString &wz, const QString &mrwzlocal);
    // Reloads the web page every flashtime seconds (at least ten) while ifflash is true; false or
    // no value stops the reloading.
    void uf_setflash(std::optional<bool> ifflash, std::optional<int> flashtime);
    // Binds the pane and the caller's store; shows the web address set earlier when the store
    // holds rows (the rows themselves are not read).
    void uf_setggdata(platform::browser::BrowserPane *iecontrol, platform::dataview::DataStore *ggdata);
    void uf_setggdata(AdvertPane *iecontrol, platform::dataview::DataStore *ggdata);
    // Shows the web address when it is set and can be reached (checked without blocking).
    void uf_listgg();
    // One reload; the timer calls it.
    void timer();

    void setReachCheck(ReachCheck check) { m_shower.setReachCheck(std::move(check)); }

    QString is_mrwz() const { return m_address; }
    QString is_mrwzlocal() const { return m_localAddress; }
    const QTimer &flashTimer() const { return m_timer; }

private:
    void show(const QString &wz, const QString &mrwzlocal);
    void bindStore(platform::dataview::DataStore *ggdata);

    PageShower m_shower;
    QPointer<platform::dataview::DataStore> m_store;  // the caller's, never owned
    QString m_address;
    QString m_localAddress;
    QTimer m_timer;
};

} // namespace news
