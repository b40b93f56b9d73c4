#pragma once

#include "news/page_shower.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <vector>

namespace platform::browser { class BrowserPane; }
namespace platform::dataview { class DataStore; }

namespace news {

// Rotates the advertisement pages of one pane type through a browser pane of a window, each page
// for its own number of seconds, and remembers per pane type in "adlog.INI" (section "gg") the
// name of the page shown last, so that the next start continues with the one after it.
//
// The manager never owns the pane: the window destroys the manager before its panes go away, and
// a pane that is gone anyway is simply no longer navigated.
//
// The list and the state file are outside input. The type and the names are compared in C++,
// never spliced into a filter or find expression, and a type or name that cannot be one INI line
// (line breaks, "=", "[" or "]" in the key, a leading ";") is neither read from nor written to
// the state file, so it can never add lines or sections of its own.
class u_ggmanger {
public:
    // Answers whether an address can be reached now; the default makes a network connection to
    // the address's host and port without blocking (news::connectionProbe).
    using ReachCheck = news::ReachCheck;

    static constexpr const char *stateFile = "adlog.INI";
    static constexpr const char *stateSection = "gg";
    static constexpr int firstDefaultSeconds = 20;  // a page an entry point shows
    static constexpr int stepDefaultSeconds = 10;   // a page the timer shows

    u_ggmanger();   // constructor: the own, empty store on d_ggdata
    ~u_ggmanger();  // destructor: stops the timer, destroys the own store
    u_ggmanger(const u_ggmanger &) = delete;
    u_ggmanger &operator=(const u_ggmanger &) = delete;

    // Appends the XML list to the own store, keeps the entries of type ggtype, resumes after
    // the entry the state file names and starts the rotation. Nothing happens beyond holding
    // the pane and the type when the list has no entry of the type.
    void uf_setggdata2(platform::browser::BrowserPane *iecontrol, const QString &ggdata,
                       const QString &ggtype);
    void uf_setggdata2(AdvertPane *iecontrol, const QString &ggdata, const QString &ggtype);

    // As above on a store the caller filled and keeps alive; starts at the first entry of the
    // type and leaves the state file alone.
    void uf_setggdata(platform::browser::BrowserPane *iecontrol,
                      platform::dataview::DataStore *ggdata, const QString &ggtype);
    void uf_setggdata(AdvertPane *iecontrol, platform::dataview::DataStore *ggdata,
                      const QString &ggtype);

    // Shows the current address when it is set and can be reached: the check runs in the
    // background, and its answer navigates only while that address is still the current one.
    void uf_listgg();
    // One rotation step; the timer calls it.
    void timer();

    void setReachCheck(ReachCheck check) { m_shower.setReachCheck(std::move(check)); }

    // What the rotation stands at: the 1-based position among the entries of the type (0 before
    // the first page), the address chosen last, the type, and the timer.
    long il_currentgg() const { return m_current; }
    QString is_mrwz() const { return m_address; }
    QString is_ggtype() const { return m_type; }
    const QTimer &rotationTimer() const { return m_timer; }
    platform::dataview::DataStore &ownStore() { return *m_ownStore; }

private:
    struct Entry {
        QString name;
        QString address;
        QVariant seconds;
    };

    void start(const QString &ggtype, bool resume);
    std::vector<long> rowsOfType() const;
    Entry entry(long row) const;
    void record(const QString &name) const;
    void restart(int seconds);

    std::unique_ptr<platform::dataview::DataStore> m_ownStore;
    QPointer<platform::dataview::DataStore> m_store;  // the own store or the caller's
    PageShower m_shower;                               // the pane, held by reference
    long m_current = 0;
    QString m_address;
    QString m_type;
    QTimer m_timer;
};

// Whether text can be a key of the state file without changing any other line of it.
bool safeStateKey(const QString &key);
// Whether text can be a value of the state file as one line.
bool safeStateValue(const QString &value);

} // namespace news
