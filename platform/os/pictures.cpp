#include "platform/os/pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform::os {

namespace {

QStringList &addedFolders()
{
    static QStringList folders;
    return folders;
}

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

QString resolveIn(const QString &folder, const QStringList &components)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        if (component == QLatin1String("."))
            continue;
        const QString found = entryIn(dir, component);
        if (found.isEmpty())
            return {};
        if (i + 1 == components.size()) {
            const QFileInfo file(dir.filePath(found));
            return file.isFile() ? file.absoluteFilePath() : QString();
        }
        if (!dir.cd(found))
            return {};
    }
    return {};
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
        return resolveIn(info.absolutePath(), {info.fileName()});
    }
    const QStringList components = componentsOf(path);
    const QString current = QDir::currentPath();
    QStringList folders{current, current + QStringLiteral("/images"), current + QStringLiteral("/resources/images")};
    folders += addedFolders();
    for (const QString &folder : folders) {
        const QString found = resolveIn(folder, components);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString findBesideProgram(const QString &name)
{
    // Only what lies inside the program's folder: no absolute names, no way up.
    const QStringList components = componentsOf(name);
    if (components.isEmpty() || name.trimmed().startsWith(u'/') || name.trimmed().startsWith(u'\\') ||
        components.contains(QLatin1String("..")))
        return {};
    return resolveIn(QCoreApplication::applicationDirPath(), components);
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
