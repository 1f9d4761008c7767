#pragma once
// The busy overlay held by one piece of work (see ExibirAguardando in
// screenservices.h).
//
// One piece of work's hold on the busy overlay: the owner that closes what the
// work showed on it, when the hold goes, however the work ended (returned,
// threw, or was dropped unrun at shutdown). Work that runs across a worker
// and its completion shares one hold (std::shared_ptr) captured by both, so
// the overlay closes when the last step lets go of it.
//
// A hold made empty closes nothing until Exibir or Assumir: work that did
// not run (another synchronization had the gate) must not close the overlay
// that other work shows. There is one overlay and no nesting: a hold closes
// it whoever changed its text meanwhile. Any thread.
#include <QObject>
#include <QString>
#include <atomic>

namespace zk {

class BusyOverlay
{
public:
    BusyOverlay() = default;
    // Shows msg over parent (see ExibirAguardando) and holds the overlay.
    explicit BusyOverlay(const QString& msg, QObject* parent = nullptr);
    ~BusyOverlay();
    BusyOverlay(const BusyOverlay&) = delete;
    BusyOverlay& operator=(const BusyOverlay&) = delete;

    // Shows msg (or changes the text) and holds the overlay.
    void Exibir(const QString& msg, QObject* parent = nullptr);
    // Holds the overlay for whatever the work shows on it by itself (the
    // synchronization's steps show their own texts).
    void Assumir() { held_.store(true); }
    // Closes the overlay now when held; the hold then holds nothing.
    void Fechar();
    bool held() const { return held_.load(); }

private:
    std::atomic<bool> held_{false};
};

} // namespace zk
