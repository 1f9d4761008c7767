#pragma once
// SIGTERM (what a system shutdown or a session end sends) turned into a
// call on the main thread, so that it ends the program through the same
// bounded shutdown as closing the window. The signal handler only writes a
// byte to a pipe; the main thread's event loop reads it.
//
// One instance at a time; it must be made on the main thread, inside a
// running application object's lifetime.
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zk::platform {

class SinalTerminar : public QObject
{
    Q_OBJECT
public:
    explicit SinalTerminar(std::function<void()> aoTerminar, QObject* parent = nullptr);
    ~SinalTerminar() override;

private:
    std::function<void()> aoTerminar_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace zk::platform
