#include "platform/dataview/view_editor.h"

#include "platform/dataview/format.h"
#include "platform/dataview/mask.h"
#include "platform/dataview/store.h"
#include "platform/dataview/view_accessible.h"
#include "platform/text/gbk.h"
#include "platform/ui/dialogs.h"

#include <QEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>
#include <functional>

namespace platform::dataview {

namespace {

bool isFixedMaskChar(QChar c)
{
    static const QString letters = QStringLiteral("#0ax!ymdhsYMDHS,.");
    return !letters.contains(c);
}

// What a person may type under an edit mask. Fixed characters of a date or positional mask are
// filled in as the typing reaches them, so "20240102" becomes "2024-01-02".
class MaskValidator : public QValidator {
public:
    MaskValidator(const MaskSpec &spec, QObject *parent, std::function<void(const QString &)> refused = {})
        : QValidator(parent), m_spec(spec), m_refused(std::move(refused))
    {
    }

    State validate(QString &input, int &pos) const override
    {
        if (maskAccepts(m_spec, input))
            return Acceptable;
        if (m_spec.kind != MaskSpec::Kind::Numeric) {
            QString filled = input;
            int at = pos;
            for (int i = 0; i < filled.size() && i < m_spec.mask.size(); ++i) {
                const QChar m = m_spec.mask.at(i);
                if (isFixedMaskChar(m) && filled.at(i) != m) {
                    filled.insert(i, m);
                    if (i < at)
                        ++at;
                }
            }
            if (filled.size() <= m_spec.mask.size() && maskAccepts(m_spec, filled)) {
                input = filled;
                pos = at;
                return Acceptable;
            }
        }
        if (m_refused)
            m_refused(input);
        return Invalid;
    }

private:
    MaskSpec m_spec;
    std::function<void(const QString &)> m_refused;
};

// Counts a person's input to a widget (keys, presses, the input method's text, a drop), each as
// it comes in, before the widget acts on it.
class InputCounter : public QObject {
public:
    InputCounter(QObject *parent, int *count) : QObject(parent), m_count(count) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::InputMethod:
        case QEvent::Drop:
            ++*m_count;
            break;
        default:
            break;
        }
        return false;
    }

private:
    int *m_count;
};

MaskSpec maskOf(const ColumnDef &c)
{
    return parseMask(c.attrs.get(QStringLiteral("editmask.mask")));
}

// A number column with a numeric edit format ("##,###,##0.00") takes while it is typed what that
// format could show again: its integer places, its decimals, no sign, as a mask would. Any other
// edit format (a date, a percentage) leaves the typing free; the text is judged when the field
// is left.
MaskSpec editFormatOf(const ColumnDef &c)
{
    if (!isNumeric(c.type) || !c.attrs.has(QStringLiteral("edit.format")))
        return MaskSpec{};
    return parseMask(c.attrs.get(QStringLiteral("edit.format")));
}

} // namespace

// What an edit did to the text: only added characters, only took some away, or replaced some;
// and which characters of the text before it took away.
SharedEnds sharedEnds(const QString &before, const QString &after)
{
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before.at(head) == after.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail))
        ++tail;
    return {head, tail};
}

LineEditor::Edit LineEditor::editOf(const QString &before, const QString &after)
{
    const auto [head, tail] = sharedEnds(before, after);
    Edit e{Edit::Added, head, before.size() - tail};
    if (head + tail < before.size())
        e.kind = head + tail == after.size() ? Edit::Deleted : Edit::Replaced;
    return e;
}

LineEditor::LineEditor(DataStore &store, int object, QWidget *parent, QObject *keyFilter)
    : ItemEditor(store, object), m_edit(new QLineEdit(parent))
{
    const ColumnDef &c = columnDef();
    m_edit->setFrame(false);
    if (c.attrs.flag(QStringLiteral("edit.password")))
        m_edit->setEchoMode(QLineEdit::Password);
    // A key a number's mask refuses is lost to the text, and the digits typed after it land in
    // other places: the refusal is heard at once and remembered, so the view can refuse the
    // text that results instead of storing a figure of another magnitude.
    const MaskSpec spec = masked() ? maskOf(c) : editFormatOf(c);
    if (spec.kind == MaskSpec::Kind::Numeric) {
        m_numeric = spec;
        // The line edit also validates the text it holds (when the field is left): only a text
        // other than that one is a key or a paste refused.
        m_edit->setValidator(new MaskValidator(spec, m_edit, [this](const QString &proposed) {
            if (proposed == m_shown)
                return;
            m_refused = true;
            m_refusedText = m_shown;
            m_refusedEdit = editOf(m_shown, proposed);
            reportRefusedEdit(m_edit, m_shown, proposed);
            m_refusedInput = m_input;
            ui::beep();
        }));
        QObject::connect(m_edit, &QLineEdit::textChanged, m_edit, [this](const QString &text) { m_shown = text; });
        // The line edit reports a selection after the edit that replaced it, and puts back the
        // one a refused key met: what stands here when an edit comes is what it typed over.
        m_edit->installEventFilter(new InputCounter(m_edit, &m_input));
        QObject::connect(m_edit, &QLineEdit::selectionChanged, m_edit, [this] {
            m_wholeSelected = m_edit->hasSelectedText() && m_edit->selectedText() == m_edit->text();
            m_selectedInput = m_input;
        });
    } else if (masked()) {
        m_edit->setValidator(new MaskValidator(spec, m_edit));
    }
    switch (objectDef().attrs.integer(QStringLiteral("alignment"))) {
    case 1: m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter); break;
    case 2: m_edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
    default: break;
    }
    QObject::connect(m_edit, &QLineEdit::textEdited, m_edit, [this](const QString &text) {
        // A refused key is forgotten once the person corrects the text: what stands after a
        // deletion, or after text was typed over, is what was meant, and is judged as it reads.
        // Keys only added after the refused one build on the figure it spoiled, and so does the
        // key that goes on to type over the selection the refused key met ("-30" typed over a
        // whole field reads 30). The whole text selected again and replaced is typed afresh,
        // even where it reads as before (30 pasted over the 30 that "-30" left).
        const qsizetype from = m_refusedEdit.from, to = m_refusedEdit.to;
        const bool continued = m_refusedEdit.kind == Edit::Replaced && m_typed == m_refusedText
                               && text.size() >= from + (m_typed.size() - to) && text.startsWith(m_typed.left(from))
                               && text.endsWith(m_typed.mid(to));
        const bool replacedAfresh = m_wholeSelected && m_selectedInput > m_refusedInput;
        if (replacedAfresh || (!continued && editOf(m_typed, text).kind != Edit::Added))
            m_refused = false;
        limitText();
        m_typed = m_edit->text();
        notifyEdited();
    });
    setWidget(m_edit, keyFilter);
}

void LineEditor::setEditorData(const QVariant &v)
{
    m_refused = false;
    const ColumnDef &c = columnDef();
    QString text;
    if (masked())
        text = maskText(maskOf(c), v);
    else if (c.attrs.has(QStringLiteral("edit.format")))
        text = formatValue(v, c.attrs.get(QStringLiteral("edit.format")));
    else
        text = generalText(v);
    if (m_edit->text() != text)
        m_edit->setText(text);
    m_typed = m_edit->text();
    m_wholeSelected = m_edit->hasSelectedText() && m_edit->selectedText() == m_typed;
}

bool LineEditor::value(QVariant *value, QString *text) const
{
    const ColumnDef &c = columnDef();
    *text = m_edit->text();
    if (masked()) {
        bool ok = false;
        *value = maskValue(maskOf(c), *text, &ok);
        return ok && convert(*value, value);
    }
    if (text->isEmpty() && c.type != ColType::Char) {
        *value = QVariant();
        return true;
    }
    if (c.attrs.has(QStringLiteral("edit.format")) && c.type != ColType::Char) {
        bool ok = false;
        *value = maskValue(parseMask(c.attrs.get(QStringLiteral("edit.format"))), *text, &ok);
        if (ok && convert(*value, value))
            return true;
    }
    return convert(isNumeric(c.type) ? QString(*text).remove(QLatin1Char(',')).trimmed() : *text, value);
}

QString LineEditor::refusedKeys() const
{
    return m_refused ? numericMaskRule(m_numeric) : QString();
}

QString LineEditor::editText() const
{
    return m_edit->text();
}

void LineEditor::selectAll()
{
    m_edit->selectAll();
}

// The byte limit counts GBK bytes; what was just typed or pasted is cut back to whole
// characters, so a Chinese character never half fits.
void LineEditor::limitText()
{
    const int limit = columnDef().attrs.integer(QStringLiteral("edit.limit"));
    QString t = m_edit->text();
    if (limit <= 0 || text::gbkLength(t) <= limit)
        return;
    int cursor = m_edit->cursorPosition();
    while (cursor > 0 && text::gbkLength(t) > limit) {
        const int n = cursor >= 2 && t.at(cursor - 1).isLowSurrogate() && t.at(cursor - 2).isHighSurrogate() ? 2 : 1;
        t.remove(cursor - n, n);
        cursor -= n;
    }
    if (text::gbkLength(t) > limit)
        t = text::leftBytes(t, limit);
    m_edit->setText(t);
    m_edit->setCursorPosition(std::min<int>(cursor, int(t.size())));
}

bool LineEditor::step(int direction)
{
    const ColumnDef &c = columnDef();
    if (!c.attrs.flag(QStringLiteral("editmask.spin")))
        return false;
    SpinRange range;
    if (!parseSpinRange(c.attrs.get(QStringLiteral("editmask.spinrange")), &range))
        return true;  // a spin without a range takes the key and does nothing
    const MaskSpec spec = maskOf(c);
    bool ok = false;
    const QVariant v = maskValue(spec, m_edit->text(), &ok);
    const double next = clampStep(v.isNull() ? range.min - (direction > 0 ? range.step : 0) : v.toDouble(), direction, range);
    m_edit->setText(maskText(spec, next));
    m_typed = m_edit->text();
    notifyEdited();
    return true;
}

} // namespace platform::dataview
