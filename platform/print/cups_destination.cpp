#include "platform/print/destination.h"

#include <cups/cups.h>

#include <sys/socket.h>

namespace platform::print {

namespace {

http_t *http(void *p)
{
    return static_cast<http_t *>(p);
}

// Gives up on a scheduler that stops answering instead of waiting for ever: the cashier's window
// waits on this call.
int giveUp(http_t *, void *)
{
    return 0;
}

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

CupsQueueDestination::CupsQueueDestination(const QString &queue, int timeoutMs)
    : m_queue(queue)
    , m_timeoutMs(timeoutMs)
{
}

CupsQueueDestination::~CupsQueueDestination()
{
    disconnect();
}

void CupsQueueDestination::disconnect()
{
    if (m_http)
        httpClose(http(m_http));
    m_http = nullptr;
}

bool CupsQueueDestination::open(const QString &jobName, QString *error)
{
    disconnect();
    m_buffer.clear();
    m_jobName = jobName;
    m_resolved.clear();

    // Connecting first, with a timeout, keeps a machine without a scheduler (or with a dead
    // remote one) from hanging in the lookups below.
    const char *server = cupsServer();
    m_http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, m_timeoutMs, nullptr);
    if (!m_http) {
        *error = QStringLiteral("no print scheduler answers at %1: %2").arg(QString::fromUtf8(server), lastCupsError());
        return false;
    }
    httpSetTimeout(http(m_http), m_timeoutMs / 1000.0, giveUp, nullptr);

    const QByteArray name = m_queue.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(http(m_http), m_queue.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!dest) {
        *error = m_queue.isEmpty() ? QStringLiteral("there is no default print queue: %1").arg(lastCupsError())
                                   : QStringLiteral("there is no print queue \"%1\": %2").arg(m_queue, lastCupsError());
        disconnect();
        return false;
    }
    m_resolved = QString::fromUtf8(dest->name);
    cupsFreeDests(1, dest);
    return true;
}

bool CupsQueueDestination::write(const QByteArray &bytes, QString *error)
{
    if (!m_http) {
        *error = QStringLiteral("%1 is not open").arg(describe());
        return false;
    }
    m_buffer += bytes;
    return true;
}

bool CupsQueueDestination::close(QString *error)
{
    if (!m_http) {
        *error = QStringLiteral("%1 is not open").arg(describe());
        return false;
    }
    const QByteArray name = m_resolved.toUtf8();
    const QByteArray title = m_jobName.toUtf8();
    const int job = cupsCreateJob(http(m_http), name.constData(), title.constData(), 0, nullptr);
    if (job <= 0) {
        *error = QStringLiteral("%1 refused the job: %2").arg(describe(), lastCupsError());
        disconnect();
        m_buffer.clear();
        return false;
    }
    bool ok = cupsStartDocument(http(m_http), name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1)
              == HTTP_STATUS_CONTINUE;
    if (ok && !m_buffer.isEmpty())
        ok = cupsWriteRequestData(http(m_http), m_buffer.constData(), size_t(m_buffer.size())) == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write: that ends the request on the connection.
    const bool finished = cupsFinishDocument(http(m_http), name.constData()) == IPP_STATUS_OK;
    if (!ok || !finished) {
        *error = QStringLiteral("%1 did not take the job: %2").arg(describe(), lastCupsError());
        cupsCancelJob2(http(m_http), name.constData(), job, 1);
    }
    disconnect();
    m_buffer.clear();
    return ok && finished;
}

QString CupsQueueDestination::describe() const
{
    const QString name = m_resolved.isEmpty() ? m_queue : m_resolved;
    return name.isEmpty() ? QStringLiteral("the default print queue") : QStringLiteral("print queue \"%1\"").arg(name);
}

} // namespace platform::print
