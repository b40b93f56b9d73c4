#pragma once

#include <QLabel>

// A static text that reports a click: a left-button press and release over it.
class StaticText : public QLabel {
    Q_OBJECT

public:
    explicit StaticText(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
