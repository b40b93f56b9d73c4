#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

// A static text with the toolkit's transparent background: it paints no background of its own,
// so its parent's painting shows around the text. Qt composes a child over its parent's paint
// by itself; the text needs neither to hide nor to wait for the parent while it paints.
class TransparentStaticText : public QLabel {
    Q_OBJECT

public:
    // The background colour value that stands for "transparent".
    static constexpr qint32 transparentBackground = 536870912;

    // True while the paint runs.
    bool ib_painting = false;

protected:
    struct Design {
        QSize size; // layout units
        QString face;
        int points;
        bool swiss;
        QString text;
        bool enabled;
    };

    TransparentStaticText(QWidget *parent, const Design &design);

    void paintEvent(QPaintEvent *event) override;
};
