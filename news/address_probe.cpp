/*
 * Turns an address into a host and port, then tests whether a TCP connection opens within a time
 * limit, reporting the result through a callback from the event loop. serverOf accepts only http,
 * https and ftp URLs that name a host. probeAddress owns the socket and its deadline timer and
 * shares a flag so the callback runs once. connectionProbe binds a timeout into a ReachCheck.
 */
#include "news/address_probe.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

namespace news {

namespace {

struct Server {
    QString host;
    quint16 port;
};

std::optional<Server> serverOf(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    int port = 0;
    if (scheme == u"http")
        port = 80;
    else if (scheme == u"https")
        port = 443;
    else if (scheme == u"ftp")
        port = 21;
    else
        return std::nullopt;
    return Server{url.host(), quint16(url.port(port))};
}

} // namespace

void probeAddress(const QString &address, ReachAnswer answer, int timeoutMs)
{
    const std::optional<Server> server = serverOf(address);
    if (!server) {
        // Deferred with a zero delay so that even a rejected address is answered later, never
        // inside this call.
        QTimer::singleShot(0, [answer = std::move(answer)] { answer(false); });
        return;
    }
    // The socket lives until the first of: connected, refused, timed out; it answers once.
    auto *socket = new QTcpSocket;
    // Parented to the socket, so it is deleted along with it.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    // Shared by the three handlers below; whichever fires first answers, and the rest return
    // early.
    auto answered = std::make_shared<bool>(false);
    auto finish = [socket, answered, answer = std::move(answer)](bool reached) {
        if (*answered)
            return;
        *answered = true;
        // Disconnecting first keeps abort from raising errorOccurred again. deleteLater is used
        // because finish runs inside a socket signal.
        socket->disconnect();
        socket->abort();
        socket->deleteLater();
        answer(reached);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    QObject::connect(deadline, &QTimer::timeout, socket, [finish] { finish(false); });
    deadline->start(timeoutMs);
    socket->connectToHost(server->host, server->port);
}

ReachCheck connectionProbe(int timeoutMs)
{
    return [timeoutMs](const QString &address, ReachAnswer answer) {
        probeAddress(address, std::move(answer), timeoutMs);
    };
}

} // namespace news
