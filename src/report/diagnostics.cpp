/*
 * Records what a template asked for that could not be done. Each Diagnostics instance keeps its
 * distinct notes in order and sends each new one to the error log through RegistrarExcecao.
 * forFile keys an instance by the file's path, size and modification time; a process-wide set then
 * keeps a note of the same file version from being logged twice by later instances.
 */
#include "report/diagnostics.h"

#include "core/base/errorsink.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>

namespace zk::report {
namespace {

// Whether this note of this version of a file is new to the program.
bool firstNoteOfFile(const QString& file, const QString& message)
{
    // Shared by every instance and thread, guarded by the mutex, and kept for the life of the
    // program.
    static QMutex mutex;
    static QSet<QString> logged;
    // A newline joins the file key and the message into one set key.
    const QString key = file + QLatin1Char('\n') + message;
    QMutexLocker lock(&mutex);
    if (logged.contains(key))
        return false;
    logged.insert(key);
    return true;
}

} // namespace

Diagnostics Diagnostics::forFile(const QString& path)
{
    const QFileInfo info(path);
    Diagnostics diagnostics(info.fileName());
    // A change in size or modification time gives a new key, so the file's notes are logged again.
    diagnostics.file_ = QStringLiteral("%1|%2|%3")
                            .arg(info.absoluteFilePath())
                            .arg(info.size())
                            .arg(info.lastModified().toMSecsSinceEpoch());
    return diagnostics;
}

void Diagnostics::note(const QString& message)
{
    // A note this instance already has is ignored entirely, not appended twice.
    if (seen_.contains(message))
        return;
    seen_.insert(message);
    notes_.append(message);
    // An instance with no file key dedupes only within itself; a note skipped here is still kept
    // in notes_.
    if (!file_.isEmpty() && !firstNoteOfFile(file_, message))
        return;
    const QString where =
        label_.isEmpty() ? QStringLiteral("Relatorio") : QStringLiteral("Relatorio\\") + label_;
    RegistrarExcecao(message, QStringLiteral("ERelatorio"), where);
}

bool Diagnostics::contains(const QString& fragment) const
{
    // A case-insensitive substring search over the recorded notes.
    for (const auto& n : notes_) {
        if (n.contains(fragment, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace zk::report
