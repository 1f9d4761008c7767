#pragma once
// A filesystem of a few megabytes of its own (tmpfs), mounted over a folder
// for the helper's life and unmounted after it, so that a test can fill a
// disk for real without touching the machine's. Mounting needs root: where it
// is refused, mounted() is false and refusal() says why, for the test to skip
// with.
#include <QString>
#include <QTemporaryDir>

namespace zk::test {

class SmallDisk
{
public:
    // Over folder (an existing one, whose files are hidden while it is
    // mounted), or over a folder of its own when folder is empty.
    explicit SmallDisk(const QString& folder = {}, int megabytes = 3);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& refusal() const { return refusal_; }
    const QString& path() const { return folder_; }
    qint64 free() const;

    // Fills the disk with a file of its own until only left bytes are free;
    // false when it could not be written.
    bool fillLeaving(qint64 left);
    // Removes that file: the room comes back.
    bool makeRoom();
    void unmount();

private:
    QTemporaryDir own_;
    QString folder_;
    bool mounted_ = false;
    QString refusal_;
};

} // namespace zk::test
