#pragma once

#include <QString>

namespace platform::os {
class InstallationSettings;
}

namespace platform::print {

// How far one printer puts the form's texts from where the view places them: feeders and
// tractors differ by a few millimetres, and the pre-printed boxes do not move. Positive values
// move the texts right and down.
struct PrintOffsets {
    double acrossMm = 0;
    double downMm = 0;
};

// Where a job goes: a CUPS queue (empty name: the default queue), a file or printer device that
// receives the exact bytes, or a PDF file that shows the page as the screen draws it.
//
// A queue lives on a print scheduler: `server` names it ("host", "host:port" or the path of its
// local socket); empty leaves the choice to CUPS (CUPS_SERVER, client.conf, the local scheduler).
struct PrintTarget {
    enum class Kind { Queue, File, Pdf };
    Kind kind = Kind::Queue;
    QString name;
    QString server;

    static PrintTarget queue(const QString &name = {}, const QString &server = {}) { return {Kind::Queue, name, server}; }
    static PrintTarget file(const QString &path) { return {Kind::File, path, {}}; }
    static PrintTarget pdf(const QString &path) { return {Kind::Pdf, path, {}}; }
};

// A workstation's printing settings; the program fills them from its installation settings.
struct PrintSettings {
    PrintTarget target;
    PrintOffsets offsets;
};

// Reads section [Printer] of the installation's settings, each key from the first of their files
// that holds it: Queue (a CUPS queue; empty for the default) with Server (its scheduler; empty for
// CUPS's own choice), or File (a file or device such as /dev/usb/lp0), or Pdf (a preview file) —
// the first of File, Pdf, Queue that is set decides —, and OffsetAcross, OffsetDown in
// millimetres (anything that is no number counts as 0).
PrintSettings printSettingsFrom(const os::InstallationSettings &settings);
// The keys of [Printer] that printSettingsFrom reads.
inline constexpr const char *kPrinterKeys[] = {"Queue", "Server", "File", "Pdf", "OffsetAcross", "OffsetDown"};

} // namespace platform::print
