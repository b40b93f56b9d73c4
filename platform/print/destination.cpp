/*
 * Implements the non-CUPS destinations. It holds the base drawPaper refusal, the file destination,
 * the guard against overwriting database files, and the factory that picks a destination for a
 * print target. A file destination empties its file at open, buffers every write, and writes the
 * buffer out at close.
 */
#include "platform/print/destination.h"

#include "platform/os/files.h"

namespace platform::print {

// The default for destinations that take printer bytes: a drawn page always fails, with the
// destination's name in the reason.
bool Destination::drawPaper(const Paper &paper, QString *error)
{
    Q_UNUSED(paper);
    *error = QStringLiteral("%1只接收打印机指令，不接收绘制的页面").arg(describe());
    return false;
}

FileDestination::FileDestination(const QString &path)
    : m_file(path)
{
}

bool FileDestination::open(const QString &jobName, QString *error)
{
    Q_UNUSED(jobName);
    m_buffer.clear();
    // Checked before opening, because opening with Truncate would already destroy the file.
    if (refuseDatabaseFile(m_file.fileName(), describe(), error))
        return false;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error = QStringLiteral("无法打开%1：%2").arg(describe(), m_file.errorString());
        return false;
    }
    return true;
}

bool FileDestination::write(const QByteArray &bytes, QString *error)
{
    Q_UNUSED(error);
    m_buffer += bytes;
    return true;
}

bool FileDestination::close(QString *error)
{
    bool ok = true;
    qsizetype done = 0;
    // QFile may write fewer bytes than asked, so the loop resumes from where it stopped. A result
    // of 0 or less means no progress, so the loop stops there.
    while (done < m_buffer.size()) {
        const qint64 n = m_file.write(m_buffer.constData() + done, m_buffer.size() - done);
        if (n <= 0) {
            *error = QStringLiteral("无法写入%1：%2").arg(describe(), m_file.errorString());
            ok = false;
            break;
        }
        done += n;
    }
    // Closed and emptied even after a failure.
    m_file.close();
    m_buffer.clear();
    return ok;
}

QString FileDestination::describe() const
{
    return QStringLiteral("文件%1").arg(m_file.fileName());
}

bool refuseDatabaseFile(const QString &path, const QString &description, QString *error)
{
    if (!platform::os::isDatabaseFile(path))
        return false;
    *error = QStringLiteral("%1是数据库文件，不能覆盖").arg(description);
    return true;
}

std::unique_ptr<Destination> createDestination(const PrintTarget &target)
{
    switch (target.kind) {
    case PrintTarget::Kind::File: return std::make_unique<FileDestination>(target.name);
    case PrintTarget::Kind::Pdf: return std::make_unique<PdfDestination>(target.name);
    case PrintTarget::Kind::Queue: break;
    }
    // Queue targets, and any kind not handled above, go to CUPS with a 5000 ms timeout.
    return std::make_unique<CupsQueueDestination>(target.name, 5000, target.server);
}

} // namespace platform::print
