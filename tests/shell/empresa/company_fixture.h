#pragma once
// The main window with the program's objects below it, a signed-in user of
// two companies on the fake service, and a plain screen on every route.
#include "shell/frm_background.h"
#include "support/event_wait.h"
#include "sync/runtime.h"
#include "sync_fixture.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace zk::test {

class CompanyWindowFixture : public SyncFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Processes events until pred holds (false after timeoutMs).
    static bool waitUntil(const std::function<bool()>& pred, int timeoutMs = kEventWaitMs);
    // Until no background work runs, then the completions.
    static void settle();
    QString activeRoute() const;
    QVariant scalar(const QString& sql);
    // Sets the open company's last synchronization ("" removes the row).
    void setUltimaSincronizacao(const QString& empresa, const QString& storedText);
    // The labels ("funcao") of the error rows written so far.
    QStringList errorLabels();

    std::unique_ptr<sync::Runtime> runtime;
    std::unique_ptr<TFrmBackGround> window;
};

// A small PNG picture.
std::string pngBytes();

} // namespace zk::test
