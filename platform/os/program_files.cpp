#include "platform/os/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// The build gives the way from the programs' folder to the installation's share folder
// ("../share/quillon"), never an absolute path: the build tree and the source tree may be gone.
#ifndef QUILLON_DATA_FROM_BIN
#error "QUILLON_DATA_FROM_BIN must name the share folder relative to the programs' folder"
#endif

namespace platform::os {

namespace {

// One path component inside dir, matched exactly or else ignoring letter case.
QString entryIn(const QDir &dir, const QString &component)
{
    if (dir.exists(component))
        return component;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(component, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

QStringList componentsOf(const QString &name)
{
    QString path = name.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString findDelivered(const QString &name, bool wantFolder)
{
    // Only what lies inside the folders: no absolute names, no way up.
    const QString trimmed = name.trimmed();
    const QStringList components = componentsOf(trimmed);
    if (components.isEmpty() || trimmed.startsWith(u'/') || trimmed.startsWith(u'\\') ||
        components.contains(QLatin1String("..")))
        return {};
    for (const QString &folder : programFolders()) {
        const QString found = resolveRelative(folder, trimmed, wantFolder);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

QStringList programFolders()
{
    // Without an application object the program's place is unknown (and Qt would complain).
    if (!QCoreApplication::instance())
        return {};
    const QString own = QCoreApplication::applicationDirPath();
    if (own.isEmpty())
        return {};
    QStringList folders{own};
    const QString share = QDir::cleanPath(QDir(own).filePath(QStringLiteral(QUILLON_DATA_FROM_BIN)));
    if (share != own && QFileInfo(share).isDir())
        folders.append(share);
    return folders;
}

QString findProgramFile(const QString &name)
{
    return findDelivered(name, false);
}

QString findProgramFolder(const QString &name)
{
    return findDelivered(name, true);
}

QString resolveRelative(const QString &folder, const QString &name, bool wantFolder)
{
    QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return {};
    const QStringList components = componentsOf(name);
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        const bool last = i + 1 == components.size();
        if (component == QLatin1String(".")) {
            if (last && wantFolder)
                return dir.absolutePath();
            continue;
        }
        const QString found = entryIn(dir, component);
        if (found.isEmpty())
            return {};
        if (last) {
            const QFileInfo entry(dir.filePath(found));
            const bool fits = wantFolder ? entry.isDir() : entry.isFile();
            return fits ? entry.absoluteFilePath() : QString();
        }
        if (!dir.cd(found))
            return {};
    }
    return {};
}

} // namespace platform::os
