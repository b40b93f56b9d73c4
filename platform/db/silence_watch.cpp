#include "platform/db/silence_watch.h"

#include <chrono>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace platform::db {

qint64 SilenceWatch::now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SilenceWatch::run()
{
    // The wait seen at the last look, since when it has been seen, and when its statement was
    // asked to be cancelled (0: not yet).
    quint64 seen = 0;
    qint64 since = 0;
    qint64 cancelAsked = 0;
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_fired) {
        m_wake.wait_for(lock, std::chrono::milliseconds(500));
        if (m_stop)
            break;
        const quint64 wait = m_waits.load(std::memory_order_relaxed);
        if (!m_waiting.load(std::memory_order_relaxed) || wait != seen || since == 0) {
            seen = wait;
            since = m_waiting.load(std::memory_order_relaxed) ? now() : 0;
            cancelAsked = 0;
            continue;
        }
        if (now() - since < m_limitMs)
            continue;
        tcp_info info = {};
        socklen_t length = sizeof info;
        if (::getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &length) != 0 || info.tcpi_last_data_recv < m_limitMs)
            continue;
        if (m_cancel && cancelAsked == 0) {
            m_cancelled = true;
            cancelAsked = now();
            m_cancel();
            continue;
        }
        if (cancelAsked != 0 && now() - cancelAsked < graceMs())
            continue;
        m_fired = true;
        ::shutdown(m_socket, SHUT_RDWR);
    }
}

} // namespace platform::db
