#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <vector>

class QTcpSocket;

namespace testsupport {

// A web server of the test's own on loopback: each path answers with its page, "/hang" never
// answers, anything else is "404 Not Found".
class LoopbackServer : public QObject {
public:
    LoopbackServer();
    void page(const QString &path, const QByteArray &html) { m_pages.insert(path, html); }
    QString address(const QString &path) const;
    // Requests for "/hang" received so far.
    int hanging() const { return m_hanging; }

private:
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, QByteArray> m_pages;
    QHash<QTcpSocket *, QByteArray> m_requests;
    int m_hanging = 0;
};

// A socket listening on a free loopback port with the given queue, its port in *port; -1 when
// none could be made.
int listenOnLoopback(int backlog, int *port);

// A loopback port whose new connections neither complete nor fail for seconds: a listener that
// never accepts, its queue full, so further connection attempts go unanswered (as with a server
// that has gone quiet).
class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort &) = delete;
    StalledPort &operator=(const StalledPort &) = delete;

    // False when the queue could not be filled on this machine.
    bool stalled() const { return m_stalled; }
    quint16 port() const { return m_port; }
    QString address(const QString &path = QStringLiteral("/")) const;

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_clients;
    bool m_stalled = false;
};

} // namespace testsupport
