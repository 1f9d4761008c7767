#pragma once
// A note said once per device, not at every start: a working fallback or a
// limit of the machine is worth one line in the program's log, never a
// failure in the error table (which is uploaded and turns the bar red until
// it is).
//
// The marker file remembers that the note was said. It lives in the data
// root, which belongs to this device: a new install (a new data root) says
// the note again, as it should. Any thread.
#include <QString>

namespace zk {

class OneTimeNote
{
public:
    explicit OneTimeNote(QString markerFile);

    // Writes text to the Qt log and makes the marker file, unless the marker
    // is already there. True when the note was said now. A marker that cannot
    // be written means the note may be said again at the next start: the
    // note is still said, never lost.
    bool say(const QString& text) const;

    QString markerFile() const { return markerFile_; }

private:
    QString markerFile_;
};

} // namespace zk
