#pragma once
// A filesystem of a few megabytes of its own (tmpfs), mounted over a folder
// for a test and unmounted after it, so that a test can fill a disk without
// touching the machine's. Mounting needs root: where it is refused,
// mounted() is false and refusal() says why (the test skips).
#include <QByteArray>
#include <QFile>
#include <QStorageInfo>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

namespace zk::test {

class SmallDisk
{
public:
    // Over a folder of its own, or over point (an existing folder, whose
    // files are hidden while it is mounted).
    explicit SmallDisk(const char* size = "3m", const QString& point = {})
        : point_(point.isEmpty() ? own_.path() : point)
    {
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", QFile::encodeName(point_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData()) == 0)
            mounted_ = true;
        else
            refusal_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk() { unmount(); }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    void unmount()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(point_).constData(), MNT_DETACH);
        mounted_ = false;
    }

    const QString& path() const { return point_; }
    bool mounted() const { return mounted_; }
    const QString& refusal() const { return refusal_; }
    qint64 free() const { return QStorageInfo(point_).bytesAvailable(); }

    // Leaves about `left` bytes free with the file "filler" (returns its path).
    QString fill(qint64 left) const
    {
        const QString filler = point_ + QStringLiteral("/filler");
        QFile file(filler);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(int(free() - left), 'x'));
        return filler;
    }

private:
    QTemporaryDir own_;
    QString point_;
    bool mounted_ = false;
    QString refusal_;
};

} // namespace zk::test
