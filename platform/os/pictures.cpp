#include "platform/os/pictures.h"

#include "platform/os/files.h"
#include "platform/os/program_files.h"

#include <QDir>
#include <QFileInfo>

namespace platform::os {

namespace {

QStringList &addedFolders()
{
    static QStringList folders;
    return folders;
}

} // namespace

QString findPicture(const QString &name)
{
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path)) {
        const QFileInfo info(path);
        const QString found = resolveRelative(info.absolutePath(), info.fileName());
        return isDatabaseFile(found) ? QString() : found;
    }
    const QString current = QDir::currentPath();
    QStringList folders{current, current + QStringLiteral("/images"), current + QStringLiteral("/resources/images")};
    // Then the pictures the program was delivered with: "xtdl.bmp" in images/, "resource\min.bmp"
    // beside it.
    for (const QString &delivered : programFolders())
        folders << delivered + QStringLiteral("/images") << delivered;
    folders += addedFolders();
    for (const QString &folder : folders) {
        const QString found = resolveRelative(folder, path);
        // A database's file is no picture, and reading it would drop SQLite's locks.
        if (!found.isEmpty())
            return isDatabaseFile(found) ? QString() : found;
    }
    return {};
}

void addPictureFolder(const QString &folder)
{
    if (!addedFolders().contains(folder))
        addedFolders().append(folder);
}

void removePictureFolder(const QString &folder)
{
    addedFolders().removeAll(folder);
}

} // namespace platform::os
