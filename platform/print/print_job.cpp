/*
 * Wraps one destination in a job that must be opened, fed by sendRaw or printView any number of
 * times, then closed. Each call returns 1 and clears the last error, or returns -1 and keeps the
 * error text for the caller. printView turns a store's view into one paper layout, shifted by the
 * job's offsets.
 */
#include "platform/print/print_job.h"

#include "platform/dataview/store.h"
#include "platform/print/escp.h"

namespace platform::print {

// The settings choose the destination from their target and supply the offsets.
PrintJob::PrintJob(const PrintSettings &settings)
    : PrintJob(createDestination(settings.target), settings.offsets)
{
}

PrintJob::PrintJob(std::unique_ptr<Destination> destination, const PrintOffsets &offsets)
    : m_destination(std::move(destination))
    , m_offsets(offsets)
{
}

// Dropping the destination without close() submits nothing: an abandoned receipt must not print
// half of itself.
PrintJob::~PrintJob() = default;

int PrintJob::fail(const QString &error)
{
    m_lastError = error;
    return -1;
}

int PrintJob::succeed()
{
    m_lastError.clear();
    return 1;
}

int PrintJob::open(const QString &jobName)
{
    // A second open is refused while a job is open; the first job's name stays in the message.
    if (m_open)
        return fail(QStringLiteral("打印任务“%1”已经打开").arg(m_jobName));
    QString error;
    if (!m_destination->open(jobName, &error))
        return fail(error);
    m_jobName = jobName;
    m_open = true;
    return succeed();
}

int PrintJob::sendRaw(const QByteArray &bytes)
{
    if (!m_open)
        return fail(QStringLiteral("没有打开的打印任务"));
    QString error;
    if (!m_destination->write(bytes, &error))
        return fail(error);
    return succeed();
}

int PrintJob::printView(const dataview::DataStore &store)
{
    if (!m_open)
        return fail(QStringLiteral("没有打开的打印任务"));
    if (!store.hasDefinition())
        return fail(QStringLiteral("要打印的数据没有数据视图"));
    // The printer's bytes and the preview come from one layout.
    const Paper paper = layOutPaper(placeTexts(store), m_offsets);
    QString error;
    // A destination that takes printer bytes gets the layout encoded as ESC/P; any other draws it.
    const bool ok = m_destination->takesPrinterBytes() ? m_destination->write(encodeEscp(paper), &error)
                                                       : m_destination->drawPaper(paper, &error);
    return ok ? succeed() : fail(error);
}

int PrintJob::close()
{
    if (!m_open)
        return fail(QStringLiteral("没有打开的打印任务"));
    // The job is closed before the destination is, so even a failed close ends it.
    m_open = false;
    QString error;
    if (!m_destination->close(&error))
        return fail(error);
    return succeed();
}

} // namespace platform::print
