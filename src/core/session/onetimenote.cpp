/*
 * Says a note once per device: an existing marker file means it was said. The check, the log line
 * and the file creation run under one process-wide mutex, so two stores asking at once log it
 * once.
 */
#include "core/session/onetimenote.h"

#include "core/base/clock.h"
#include "core/base/datefmt.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace zk {
namespace {

// Two stores of one process asking at once say it once.
QMutex& markerMutex()
{
    static QMutex m;
    return m;
}

} // namespace

OneTimeNote::OneTimeNote(QString markerFile) : markerFile_(std::move(markerFile)) {}

bool OneTimeNote::say(const QString& text) const
{
    QMutexLocker lock(&markerMutex());
    if (QFileInfo::exists(markerFile_))
        return false;
    qInfo().noquote() << text;
    QDir().mkpath(QFileInfo(markerFile_).absolutePath());
    QFile marker(markerFile_);
    // NewOnly fails when the file already exists or cannot be made; the line was logged already,
    // so true is still returned.
    if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        marker.write((DateFmt::tela(Clock::now()) + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8());
    return true;
}

} // namespace zk
