#include "platform/win/picture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

namespace platform::win {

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
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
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

QPixmap loadPicture(const QString &name)
{
    const QString path = findPicture(name);
    if (path.isEmpty())
        return {};
    // A file rewritten while the program runs is read again.
    const QString key = QStringLiteral("platform-win-picture:") + path + QLatin1Char(':')
        + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    if (picture.load(path))
        QPixmapCache::insert(key, picture);
    return picture;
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

PictureBox::PictureBox(QWidget *parent) : QWidget(parent) {}

void PictureBox::setPictureName(const QString &name)
{
    m_pictureName = name;
    m_picture = loadPicture(name);
    if (m_originalSize && !m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize());
    update();
}

void PictureBox::setOriginalSize(bool original)
{
    m_originalSize = original;
    if (m_originalSize && !m_picture.isNull())
        resize(m_picture.deviceIndependentSize().toSize());
    update();
}

void PictureBox::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_originalSize)
        painter.drawPixmap(0, 0, m_picture);
    else
        painter.drawPixmap(rect(), m_picture);
}

} // namespace platform::win
