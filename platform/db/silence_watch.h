#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace platform::db {

// Gives up a server that sends nothing for the answer timeout while the program waits on it. A
// link whose other end still acknowledges TCP's probes (a hung server, a stopped relay between)
// stays open for the system however long it stays silent, and libpq waits on it without end. A
// thread looks every half second: once the program has been in one wait that long and no byte has
// come for as long, it first asks the server to cancel what it runs (`cancel`, which must not
// wait: a statement left running would hold its locks and go on after the program gave it up).
// A server that answers that within a short grace has ended the wait itself, with the statement
// cancelled (cancelled()); one that does not is given up: the watch shuts the socket down, and the
// wait ends as for a link cut (HYT01). Only a wait is timed: a connection left idle between the
// user's actions is never given up, however long the break.
class SilenceWatch {
public:
    SilenceWatch(int socket, int limitSeconds, std::function<void()> cancel = {})
        : m_socket(socket), m_limitMs(qint64(limitSeconds) * 1000), m_cancel(std::move(cancel))
    {
        if (m_socket >= 0 && m_limitMs > 0)
            m_thread = std::thread([this] { run(); });
    }
    ~SilenceWatch() { stop(); }
    // Before the socket closes: the watch never touches a descriptor the number may go to next.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    SilenceWatch(const SilenceWatch &) = delete;
    SilenceWatch &operator=(const SilenceWatch &) = delete;

    // While the program waits on the server; nested waits count as the outermost.
    class Waiting {
    public:
        // Cheap enough for every row read: the watch's thread keeps the time, not the reader.
        explicit Waiting(SilenceWatch &watch) : m_watch(watch)
        {
            // Only this thread counts the waits: a plain store does, where a locked add would be
            // paid at every row read.
            if (m_watch.m_depth++ == 0) {
                m_watch.m_waits.store(m_watch.m_waits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
                m_watch.m_cancelled.store(false, std::memory_order_relaxed);
                m_watch.m_waiting.store(true, std::memory_order_relaxed);
            }
        }
        ~Waiting()
        {
            if (--m_watch.m_depth == 0)
                m_watch.m_waiting.store(false, std::memory_order_relaxed);
        }
        Waiting(const Waiting &) = delete;
        Waiting &operator=(const Waiting &) = delete;

    private:
        SilenceWatch &m_watch;
    };

    bool fired() const { return m_fired.load(); }
    // The server was asked to cancel the statement of the current wait.
    bool cancelled() const { return m_cancelled.load(); }
    int limitSeconds() const { return int(m_limitMs / 1000); }
    // How long a server asked to cancel is given to answer before the link is given up.
    qint64 graceMs() const { return std::min<qint64>(5000, m_limitMs); }

private:
    static qint64 now();
    void run();

    const int m_socket;
    const qint64 m_limitMs;
    const std::function<void()> m_cancel;
    int m_depth = 0;                    // the program's own thread only
    std::atomic<bool> m_waiting{false}; // in an outermost wait
    std::atomic<quint64> m_waits{0};    // outermost waits begun so far
    std::atomic<bool> m_fired{false};
    std::atomic<bool> m_cancelled{false};
    bool m_stop = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

} // namespace platform::db
