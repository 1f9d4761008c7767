#pragma once
// A fresh data root, the fake service on a free loopback port with one user
// of two companies, ZELKORIA_API_URL pointing at it, and a production hub
// whose database has the schema.
#include "core/session/memorysecretstore.h"
#include "fake_cloud.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"
#include "sync/hub.h"

#include <memory>
#include <string>
#include <vector>

namespace zk::test {

class SyncFixture : public TempDataRoot
{
protected:
    static constexpr const char* kEmail = "ana@mercado.test";
    static constexpr const char* kSenha = "s3nha-forte";
    // The time-out of a client whose request the fake holds for ever (a
    // Stall fault): the held request always ends by it. The requests after
    // it carry their own (stallTimeoutUntilRelogin); those before it, small
    // answers on loopback, stay well inside it even on a loaded machine
    // under the sanitizers.
    static constexpr int kStallTimeoutMs = 1000;
    // The same for a test whose answers before the held one are full pages
    // of 2,000 records: building and reading one takes the sanitized fake
    // and client long enough on a loaded machine that a second does not
    // hold it.
    static constexpr int kStallTimeoutFullPagesMs = 10000;

    void SetUp() override;
    void TearDown() override;

    // A login payload for the fixture's user (or another password).
    static Json payload(const char* senha = kSenha);
    // Logs in through the hub and expects success.
    void login();
    // The requests that reached one route.
    std::vector<fake::LoggedRequest> requestsTo(const std::string& route) const
    {
        return cloud.requestsTo(route);
    }

    fake::FakeCloud cloud;
    MemorySecretStore secrets;
    std::unique_ptr<RecordingScreenServices> screens;
    std::unique_ptr<sync::TSincronizacao> hub;
    QStringList refusedUsers; // users whose credentials the hub cleared

private:
    QByteArray previousApiUrl_;
    bool hadApiUrl_ = false;
};

// Gives client's requests the time-out ms until its next re-login (the
// hub's, as the hub sets it), and each its resource's own from then on: a
// request the fake holds for ever ends by the short time-out, while the
// answers after the re-login are never cut by it, however slow the machine.
void stallTimeoutUntilRelogin(sync::TSincronizacaoPai& client, sync::TSincronizacao& hub, int ms);

QString qs(const std::string& s);
// The member names of a JSON object in the order they were sent.
std::vector<std::string> keysOf(const Json& object);

} // namespace zk::test
