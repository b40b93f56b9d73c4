#include "platform/os/files.h"

#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::os {
namespace {

// Where the file system offers no locks, a single write on an O_APPEND descriptor still lands
// whole on a local disk, and a log line lost would cost more than a lock missed.
bool lockExclusive(int fd)
{
    for (;;) {
        if (::flock(fd, LOCK_EX) == 0)
            return true;
        if (errno == EINTR)
            continue;
        return errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL;
    }
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A name that does not exist may still be a symbolic link to one that does not exist yet: what
// opening it would create is the link's target.
QString followLinks(const QString &path)
{
    QString p = path;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(p);
        if (!info.isSymLink())
            break;
        p = info.symLinkTarget();
    }
    return p;
}

struct DatabaseFiles {
    QMutex mutex;
    QHash<const void *, QStringList> byOwner;
};

DatabaseFiles &databaseFiles()
{
    static DatabaseFiles files;
    return files;
}

} // namespace

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool isSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Two names of one file (a link of either kind) share device and inode; a name that does not
    // exist yet is compared by its folder as the system resolves it.
    struct stat sa {}, sb {};
    const bool hasA = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool hasB = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (hasA && hasB)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (hasA != hasB)
        return false;
    const QFileInfo fa(followLinks(a)), fb(followLinks(b));
    const QString da = QDir(fa.absolutePath()).canonicalPath(), db = QDir(fb.absolutePath()).canonicalPath();
    return !da.isEmpty() && da == db && fa.fileName() == fb.fileName();
}

void setDatabaseFiles(const void *owner, const QStringList &files)
{
    DatabaseFiles &all = databaseFiles();
    const QMutexLocker lock(&all.mutex);
    if (files.isEmpty())
        all.byOwner.remove(owner);
    else
        all.byOwner.insert(owner, files);
}

bool isDatabaseFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    DatabaseFiles &all = databaseFiles();
    const QMutexLocker lock(&all.mutex);
    for (const QStringList &files : std::as_const(all.byOwner))
        for (const QString &file : files)
            if (isSameFile(path, file))
                return true;
    return false;
}

SettingsFileRead readSettingsFile(const QString &path)
{
    SettingsFileRead out;
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        if (out.error == ENOENT || out.error == ENOTDIR)
            out.outcome = SettingsFileRead::Missing;
        else if (out.error == ENXIO) // a socket, or a device without its hardware: no file to read either way
            out.outcome = SettingsFileRead::NotAFile;
        else
            out.outcome = SettingsFileRead::Unreadable;
        return out;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        out.error = errno;
        out.outcome = SettingsFileRead::Unreadable;
    } else if (S_ISDIR(info.st_mode)) {
        out.outcome = SettingsFileRead::Folder;
    } else if (!S_ISREG(info.st_mode)) {
        out.outcome = SettingsFileRead::NotAFile;
    } else if (info.st_size > kSettingsFileLimit) {
        out.outcome = SettingsFileRead::TooLarge;
        out.size = info.st_size;
    } else {
        // A file that grows while it is read stops at the limit all the same.
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            out.bytes = file.read(kSettingsFileLimit + 1);
            if (file.error() != QFileDevice::NoError) {
                out.error = EIO;
                out.bytes.clear();
            }
        } else {
            out.error = EIO;
        }
        if (out.error != 0) {
            out.outcome = SettingsFileRead::Unreadable;
        } else if (out.bytes.size() > kSettingsFileLimit) {
            out.outcome = SettingsFileRead::TooLarge;
            out.size = out.bytes.size();
            out.bytes.clear();
        } else {
            out.outcome = SettingsFileRead::Read;
        }
    }
    ::close(fd);
    return out;
}

namespace {

QString groupName(gid_t gid)
{
    if (const group *g = ::getgrgid(gid))
        return QString::fromLocal8Bit(g->gr_name);
    return QString::number(gid);
}

QString userName(uid_t uid)
{
    if (const passwd *p = ::getpwuid(uid))
        return QString::fromLocal8Bit(p->pw_name);
    return QString::number(uid);
}

} // namespace

GroupShare shareWithFolderGroup(const QString &file)
{
    GroupShare out;
    const QByteArray path = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    struct stat folderInfo = {}, info = {};
    if (::stat(folder.constData(), &folderInfo) != 0 || !(folderInfo.st_mode & S_ISGID)
        || ::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return out;
    out.group = groupName(folderInfo.st_gid);
    out.mode = info.st_mode & 07777;
    out.formerGroup = groupName(info.st_gid);
    out.owner = userName(info.st_uid);
    constexpr mode_t readWrite = S_IRGRP | S_IWGRP;
    if (info.st_gid == folderInfo.st_gid && (info.st_mode & readWrite) == readWrite) {
        out.outcome = GroupShare::Shared;
        return out;
    }
    // The folder is the group's to write: what stands at the name may be swapped for a link to
    // another file at any moment, so the rights go to the file opened, never through a link.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat opened = {};
    if (fd < 0 || ::fstat(fd, &opened) != 0) {
        out.outcome = GroupShare::Refused;
        out.error = errno;
    } else if (opened.st_ino != info.st_ino || opened.st_dev != info.st_dev || !S_ISREG(opened.st_mode)
               || opened.st_nlink != 1) {
        out.outcome = GroupShare::NotShared;
    } else if ((opened.st_gid == folderInfo.st_gid || ::fchown(fd, uid_t(-1), folderInfo.st_gid) == 0)
               && ::fchmod(fd, 0660) == 0) {
        out.outcome = GroupShare::Given;
    } else {
        out.outcome = GroupShare::Refused;
        out.error = errno;
    }
    if (fd >= 0)
        ::close(fd);
    return out;
}

bool appendLines(const QString &file, const QStringList &lines)
{
    if (file.isEmpty() || isDatabaseFile(file))
        return false;
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += text::toGbk(line);
        bytes += "\r\n";
    }

    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = lockExclusive(fd);
    if (ok) {
        struct stat before {};
        const bool sized = ::fstat(fd, &before) == 0;
        ok = writeAll(fd, bytes);
        // The size was taken under the lock, so cutting back removes only our own part. Where
        // even that fails, the part written is ended as a line of its own, so that the next
        // writer's line does not run on from it.
        if (!ok && sized && ::ftruncate(fd, before.st_size) != 0)
            writeAll(fd, QByteArrayLiteral("\r\n"));
    }
    ::close(fd); // releases the lock
    return ok;
}

QString currentDirectory()
{
    return QDir::currentPath();
}

bool setCurrentDirectory(const QString &path)
{
    return !path.isEmpty() && QDir::setCurrent(path);
}

QString nativePath(const QString &path)
{
    QString result = path;
    return result.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

} // namespace platform::os
