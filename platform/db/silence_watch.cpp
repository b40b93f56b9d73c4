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
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_fired) {
        m_wake.wait_for(lock, std::chrono::milliseconds(500));
        const qint64 since = m_since.load();
        if (m_stop || since == 0 || now() - since < m_limitMs)
            continue;
        tcp_info info = {};
        socklen_t length = sizeof info;
        if (::getsockopt(m_socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_last_data_recv >= m_limitMs) {
            m_fired = true;
            ::shutdown(m_socket, SHUT_RDWR);
        }
    }
}

} // namespace platform::db
