/*
 * Sends a print job to a CUPS queue as one raw document, and lists the jobs a scheduler holds.
 * open drops any earlier connection and buffer, connects to the scheduler, and resolves the
 * queue's real name; write only appends to a buffer while connected; close creates the job, sends
 * the whole buffer, and disconnects whether it succeeded or not. The connection is kept as an
 * untyped pointer and cast back by http(). listCupsJobs opens its own short-lived connection with
 * a fixed 5000 ms timeout.
 */
#include "platform/print/destination.h"

#include <cups/cups.h>

#include <sys/socket.h>

#include <algorithm>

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
    // CUPS calls this when the timeout runs out; returning 0 tells it to stop waiting rather than
    // retry.
    return 0;
}

QString lastCupsError()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// A scheduler named in the settings ("host", "host:port", "/path/to/socket"), or CUPS's own
// choice; connected with a timeout, so that a machine without a scheduler (or with a dead remote
// one) does not hang the caller.
http_t *connectScheduler(const QString &server, int timeoutMs, QString *where)
{
    QByteArray host = server.isEmpty() ? QByteArray(cupsServer()) : server.toUtf8();
    int port = ippPort();
    // A path starting with '/' is a local socket and takes no port. For "host:8631" the port
    // becomes 8631 and the host "host". "host:", "host:x" and ":631" (colon at index 0) keep
    // ippPort().
    if (!host.startsWith('/')) {
        const qsizetype colon = host.lastIndexOf(':');
        bool ok = false;
        const int p = colon > 0 ? host.mid(colon + 1).toInt(&ok) : 0;
        if (ok && p > 0) {
            port = p;
            host.truncate(colon);
        }
    }
    *where = QString::fromUtf8(host);
    http_t *connection = httpConnect2(host.constData(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, nullptr);
    if (connection)
        httpSetTimeout(connection, timeoutMs / 1000.0, giveUp, nullptr);
    return connection;
}

} // namespace

CupsQueueDestination::CupsQueueDestination(const QString &queue, int timeoutMs, const QString &server)
    : m_queue(queue)
    , m_server(server)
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
    // Reopening discards any unsent bytes and the previous connection.
    disconnect();
    m_buffer.clear();
    m_jobName = jobName;
    m_resolved.clear();

    // Stays 0 unless a later close submits the job.
    m_jobId = 0;

    // Connecting first keeps the lookups below from waiting on a scheduler that is not there.
    QString where;
    m_http = connectScheduler(m_server, m_timeoutMs, &where);
    if (!m_http) {
        *error = QStringLiteral("打印服务（%1）没有应答：%2").arg(where, lastCupsError());
        return false;
    }

    const QByteArray name = m_queue.toUtf8();
    // The lookup uses the connection just made, so it asks the configured scheduler. A null name
    // asks for the default queue.
    cups_dest_t *dest = cupsGetNamedDest(http(m_http), m_queue.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!dest) {
        *error = m_queue.isEmpty() ? QStringLiteral("没有默认打印机：%1").arg(lastCupsError())
                                   : QStringLiteral("没有打印机“%1”：%2").arg(m_queue, lastCupsError());
        disconnect();
        return false;
    }
    // The destination's own name (the default queue's name when m_queue is empty) is what close
    // submits to and what describe shows.
    m_resolved = QString::fromUtf8(dest->name);
    cupsFreeDests(1, dest);
    return true;
}

bool CupsQueueDestination::write(const QByteArray &bytes, QString *error)
{
    if (!m_http) {
        *error = QStringLiteral("%1没有打开").arg(describe());
        return false;
    }
    // Nothing reaches the scheduler until close.
    m_buffer += bytes;
    return true;
}

bool CupsQueueDestination::close(QString *error)
{
    if (!m_http) {
        *error = QStringLiteral("%1没有打开").arg(describe());
        return false;
    }
    const QByteArray name = m_resolved.toUtf8();
    const QByteArray title = m_jobName.toUtf8();
    const int job = cupsCreateJob(http(m_http), name.constData(), title.constData(), 0, nullptr);
    // A job id of 0 or less means the scheduler refused the job.
    if (job <= 0) {
        *error = QStringLiteral("%1拒绝了打印任务：%2").arg(describe(), lastCupsError());
        disconnect();
        m_buffer.clear();
        return false;
    }
    // One raw document, marked as the last, so the job is complete once it is finished.
    bool ok = cupsStartDocument(http(m_http), name.constData(), job, title.constData(), CUPS_FORMAT_RAW, 1)
              == HTTP_STATUS_CONTINUE;
    if (ok && !m_buffer.isEmpty())
        ok = cupsWriteRequestData(http(m_http), m_buffer.constData(), size_t(m_buffer.size())) == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write: that ends the request on the connection.
    const bool finished = cupsFinishDocument(http(m_http), name.constData()) == IPP_STATUS_OK;
    if (!ok || !finished) {
        *error = QStringLiteral("%1没有接收打印任务：%2").arg(describe(), lastCupsError());
        // Purging the job keeps a partly sent document from printing.
        cupsCancelJob2(http(m_http), name.constData(), job, 1);
    } else {
        m_jobId = job;
    }
    // Every close ends the connection, so each further job needs another open.
    disconnect();
    m_buffer.clear();
    return ok && finished;
}

QString CupsQueueDestination::describe() const
{
    const QString name = m_resolved.isEmpty() ? m_queue : m_resolved;
    return name.isEmpty() ? QStringLiteral("默认打印机") : QStringLiteral("打印机“%1”").arg(name);
}

bool listCupsJobs(const QString &queue, const QString &server, QList<QueuedJob> *jobs, QString *error)
{
    jobs->clear();
    QString where;
    http_t *h = connectScheduler(server, 5000, &where);
    if (!h) {
        *error = QStringLiteral("打印服务（%1）没有应答：%2").arg(where, lastCupsError());
        return false;
    }
    cups_job_t *list = nullptr;
    const QByteArray name = queue.toUtf8();
    const int n = cupsGetJobs2(h, &list, queue.isEmpty() ? nullptr : name.constData(), 0, CUPS_WHICHJOBS_ALL);
    // Status codes up to IPP_STATUS_OK_EVENTS_COMPLETE are IPP's success range.
    const bool ok = n >= 0 && cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
    if (!ok)
        *error = QStringLiteral("打印服务（%1）没有列出打印任务：%2").arg(where, lastCupsError());
    for (int i = 0; i < n; ++i)
        jobs->append({list[i].id, QString::fromUtf8(list[i].dest), QString::fromUtf8(list[i].title), int(list[i].state)});
    cupsFreeJobs(n, list);
    httpClose(h);
    // Sorted by id, ascending, whatever order the scheduler returned.
    std::sort(jobs->begin(), jobs->end(), [](const QueuedJob &a, const QueuedJob &b) { return a.id < b.id; });
    return ok;
}

} // namespace platform::print
