#pragma once
// A filesystem of a few megabytes of its own (tmpfs), mounted over a folder
// for the helper's life and unmounted after it, so that a test can fill a
// disk for real. Mounting needs root: where it is refused, mounted() is false
// and refusal() says why, for the test to skip with.
#include <QString>

namespace zk::test {

class SmallDisk
{
public:
    // folder must exist and be empty; its contents are the new filesystem's.
    explicit SmallDisk(const QString& folder, int megabytes = 3);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const QString& refusal() const { return refusal_; }

    // Fills the disk with a file of its own until only left bytes are free;
    // false when it could not be written.
    bool fillLeaving(qint64 left);
    // Removes that file: the room comes back.
    bool makeRoom();

private:
    QString folder_;
    bool mounted_ = false;
    QString refusal_;
};

} // namespace zk::test
