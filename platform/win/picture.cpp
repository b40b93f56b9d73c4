#include "platform/win/picture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmapCache>

namespace platform::win {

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
