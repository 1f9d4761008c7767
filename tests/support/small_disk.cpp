/*
 * The constructor mounts a size-limited tmpfs over the folder and keeps the strerror text when the
 * mount call fails. unmount and the destructor detach it. fillLeaving and makeRoom both work on
 * one filler file inside the folder, so a test can fill the disk and free it again as often as it
 * needs.
 */
#include "support/small_disk.h"

#include <QFile>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace zk::test {

namespace {

QString fillerOf(const QString& folder)
{
    return folder + QStringLiteral("/small_disk_filler");
}

} // namespace

// own_ is declared before folder_, so its path already exists when an empty folder falls back to
// it.
SmallDisk::SmallDisk(const QString& folder, int megabytes) : folder_(folder.isEmpty() ? own_.path() : folder)
{
    // With megabytes = 3 the options are "size=3m".
    const QByteArray options = QByteArrayLiteral("size=") + QByteArray::number(megabytes) + 'm';
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0)
        mounted_ = true;
    else
        refusal_ = QString::fromLocal8Bit(std::strerror(errno));
}

SmallDisk::~SmallDisk()
{
    unmount();
}

void SmallDisk::unmount()
{
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
    mounted_ = false;
}

qint64 SmallDisk::free() const
{
    return QStorageInfo(folder_).bytesAvailable();
}

bool SmallDisk::fillLeaving(qint64 left)
{
    const qint64 room = free();
    // If the free space is already at or below the target, nothing is written and the call
    // succeeds.
    if (room <= left)
        return true;
    QFile filler(fillerOf(folder_));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray block(64 * 1024, 'x');
    // The loop writes 64 KiB blocks and cuts the last one to what remains. For example, room
    // 100000 and left 20000 write 65536 bytes, then 14464. Append mode makes a second call add to
    // the filler that is already there.
    for (qint64 missing = room - left; missing > 0; missing -= block.size())
        if (filler.write(block.constData(), std::min<qint64>(missing, block.size())) < 0)
            return false;
    return filler.flush();
}

bool SmallDisk::makeRoom()
{
    return QFile::remove(fillerOf(folder_));
}

} // namespace zk::test
