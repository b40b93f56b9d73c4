#pragma once

#include "platform/os/pictures.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

// The picture control that shows a picture file named as the windows' descriptions name it.
namespace platform::win {

using platform::os::addPictureFolder;
using platform::os::findPicture;
using platform::os::removePictureFolder;

// The picture of that name, read once and cached until the file changes; null when none is found.
QPixmap loadPicture(const QString &name);

// A picture control: shows the picture file named by pictureName. With originalSize (the
// default) the picture shows at its own size and the control takes that size; otherwise it is
// stretched over the control. A name that finds no file leaves the control without a picture
// and its size as it was.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget *parent = nullptr);

    QString pictureName() const { return m_pictureName; }
    void setPictureName(const QString &name);
    bool originalSize() const { return m_originalSize; }
    void setOriginalSize(bool original);
    bool hasPicture() const { return !m_picture.isNull(); }
    QPixmap picture() const { return m_picture; }

    // The control's general-purpose text, free for its holder's use.
    QString tag;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_pictureName;
    QPixmap m_picture;
    bool m_originalSize = true;
};

} // namespace platform::win
