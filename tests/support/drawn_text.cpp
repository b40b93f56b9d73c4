#include "tests/support/drawn_text.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <algorithm>
#include <climits>

namespace testing_support {

// Takes the painter's transformation itself (every feature claimed), so that a narrowed run
// arrives as drawn, scale and all.
class TextRecorder::Engine : public QPaintEngine {
public:
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    // Everything but text is let go; claiming every feature obliges the engine to take it.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QRectF logical(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        drawn.append(DrawnText{item.text(), painter()->combinedTransform().mapRect(logical)});
    }

    QList<DrawnText> drawn;
};

TextRecorder::TextRecorder(QSize size, int dpi) : m_engine(std::make_unique<Engine>()), m_size(size), m_dpi(dpi) {}

TextRecorder::~TextRecorder() = default;

QPaintEngine *TextRecorder::paintEngine() const { return m_engine.get(); }

const QList<DrawnText> &TextRecorder::drawn() const { return m_engine->drawn; }

DrawnText TextRecorder::inside(const QRectF &area) const
{
    QList<DrawnText> runs;
    for (const DrawnText &d : m_engine->drawn)
        if (area.contains(d.rect.center()))
            runs << d;
    std::sort(runs.begin(), runs.end(), [](const DrawnText &a, const DrawnText &b) { return a.rect.left() < b.rect.left(); });
    DrawnText joined;
    for (const DrawnText &d : runs) {
        joined.text += d.text;
        joined.rect = joined.rect.isNull() ? d.rect : joined.rect.united(d.rect);
    }
    return joined;
}

int TextRecorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    case PdmWidthMM: return int(m_size.width() * 25.4 / m_dpi);
    case PdmHeightMM: return int(m_size.height() * 25.4 / m_dpi);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return m_dpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

} // namespace testing_support
