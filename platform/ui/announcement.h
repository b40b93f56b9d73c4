#pragma once

class QString;
class QWidget;

namespace platform::ui {

// Tells a screen reader something at once, wherever the focus is, with no box and nothing changed
// on screen: a notification of `widget` (the window or view saying it), which a screen reader
// speaks as it shows. The toolkit here has no announcement event of its own; this is the way a
// desktop's notifications are heard. While the focus is not in the widget's window (a dialog
// closing over it), it is said once the focus is back there, after the focus is told. What a
// reader is offered for it goes with the widget.
void announce(QWidget *widget, const QString &message);

} // namespace platform::ui
