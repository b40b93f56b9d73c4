#include "controls/caption_picture_button.h"

#include "controls/hooked_picture.h"
#include "platform/ui/units.h"

#include <QAccessibleWidget>
#include <QFont>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

using platform::ui::unitsToPixels;

namespace {

// Only spaces count as blanks around a tip.
bool isBlank(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// What a screen reader finds: a push button named by its caption, which it can press. The
// caption and the picture inside are how the button looks, not controls of their own.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(CaptionPictureButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            QString caption = button()->s_text;
            return caption.remove(QLatin1Char('&')).trimmed();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &action) const override
    {
        if (action != pressAction() || button()->shortcutKey.isEmpty())
            return {};
        return {button()->shortcutKey.toString(QKeySequence::NativeText)};
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && button()->isEnabled())
            button()->trigger(QStringLiteral("ue_clicked"));
    }

private:
    CaptionPictureButton *button() const { return static_cast<CaptionPictureButton *>(widget()); }
};

// The dotted frame a keyboard user sees on the button that has the focus. It lies over the
// caption and the picture, which cover the button, and lets every click through to them.
class FocusMark : public QWidget {
public:
    explicit FocusMark(QWidget *button) : QWidget(button)
    {
        setObjectName(QStringLiteral("focus_mark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
};

QAccessibleInterface *accessibleButton(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<CaptionPictureButton *>(object))
        return new ButtonAccessible(button);
    return nullptr;
}

} // namespace

CaptionPictureButton::CaptionPictureButton(QWidget *parent, const QString &name, const Layout &layout)
    : QWidget(parent), WindowCore(this, name)
{
    static const bool accessible = [] {
        QAccessible::installFactory(accessibleButton);
        return true;
    }();
    Q_UNUSED(accessible);
    setDesignSize(layout.button.width(), layout.button.height());
    setCursor(Qt::PointingHandCursor);

    st_1 = new StaticText(this);
    st_1->setObjectName(QStringLiteral("st_1"));
    st_1->setGeometry(unitsToPixels(layout.caption));
    st_1->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(9);
    font.setWeight(QFont::Normal);
    st_1->setFont(font);
    st_1->setCursor(Qt::PointingHandCursor);
    st_1->setFocusPolicy(Qt::NoFocus);
    st_1->setAutoFillBackground(true);

    p_1 = new HookedPicture(this, [this](const platform::win::Message &message) { pictureMoved(message); }, [this] { trigger(QStringLiteral("ue_clicked")); });
    p_1->setObjectName(QStringLiteral("p_1"));
    p_1->setGeometry(unitsToPixels(layout.picture));
    p_1->setCursor(Qt::PointingHandCursor);
    if (!layout.designPicture.isEmpty())
        p_1->setPictureName(layout.designPicture);
    // The caption lies over the picture.
    st_1->raise();

    m_focusMark = new FocusMark(this);

    connect(st_1, &StaticText::clicked, this, [this] { trigger(QStringLiteral("ue_clicked")); });
    setEvent(QStringLiteral("ue_flash"), [this] { ue_flash(); });
    setEvent(QStringLiteral("ue_clicked"), [this] { ue_clicked(); });
}

void CaptionPictureButton::constructor()
{
    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(QPalette::Window, baseColour());
    setPalette(own);
    setCaptionBackground(baseColour());
    applyProperties();
}

void CaptionPictureButton::keyPressEvent(QKeyEvent *event)
{
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!press || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A key held down presses once, as a held mouse button clicks once.
    if (!event->isAutoRepeat() && isEnabled())
        trigger(QStringLiteral("ue_clicked"));
}

void CaptionPictureButton::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    m_focusMark->setGeometry(rect());
    m_focusMark->raise();
    m_focusMark->show();
}

void CaptionPictureButton::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_focusMark->hide();
}

void CaptionPictureButton::ue_flash()
{
    applyProperties();
}

void CaptionPictureButton::applyProperties()
{
    // The switched-off flag of the picture stays as it is: this always shows the normal picture.
    p_1->setPictureName(s_up1);
    p_1->is_picnormal = s_up1;
    p_1->is_picdisabled = disabledPicture();
    p_1->is_picmouseover = s_up2;
    p_1->is_picclickdown = s_up2;
    p_1->tag = s_tag;
    st_1->setText(s_text);
}

void CaptionPictureButton::setCaptionBackground(const QColor &colour)
{
    QPalette caption = st_1->palette();
    caption.setColor(QPalette::Window, colour);
    caption.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    st_1->setPalette(caption);
}

void CaptionPictureButton::pictureMoved(const platform::win::Message &message)
{
    // Nothing sets the base colour back: from the first move over the picture on, the caption
    // keeps the lighter one.
    setCaptionBackground(hoverColour());
    if (isBlank(s_tag))
        return;
    // The tip is what ue_flash last copied from s_tag. One registration per tip and picture
    // size: the picture asks on every move, and tools must not pile up.
    if (!m_tipRegistered || m_registeredTip != p_1->tag || m_registeredSize != p_1->size()) {
        tooltip.controlregister(p_1, p_1->tag, 0);
        m_tipRegistered = true;
        m_registeredTip = p_1->tag;
        m_registeredSize = p_1->size();
    }
    tooltip.showtip(p_1, message);
}
