#pragma once

// The texts a painter drew, each with the rectangle it covers on the device: what a person sees
// of a view, read back without looking at pixels. A run drawn narrower or cut keeps the extent
// and the characters it was drawn with.

#include <QList>
#include <QPaintDevice>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

namespace testing_support {

struct DrawnText {
    QString text;
    QRectF rect;  // device pixels: the run's advance across, its ascent and descent down
};

// A device that keeps every text drawn on it and nothing else.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(QSize size, int dpi = 96);
    ~TextRecorder() override;

    QPaintEngine *paintEngine() const override;
    const QList<DrawnText> &drawn() const;
    // The runs whose middle lies inside the area, joined left to right: one object's text, even
    // when the font engine drew it in several runs (ideographs and digits apart).
    DrawnText inside(const QRectF &area) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    QSize m_size;
    int m_dpi;
};

} // namespace testing_support
