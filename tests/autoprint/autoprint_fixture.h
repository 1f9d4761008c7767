#pragma once
// A data root with the program's runtime (data module, hub, session), the
// automatic-printing module made on it, recorded screen services, the clock
// fixed, and the settings of the open company set by dotted path.
#include "autoprint/dmimpressaoautomatica.h"
#include "core/base/clock.h"
#include "core/session/memorysecretstore.h"
#include "support/recording_screen_services.h"
#include "support/temp_data_root.h"
#include "sync/runtime.h"

#include <map>
#include <memory>

namespace zk::test {

class AutoprintFixture : public TempDataRoot
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the settings with the built-in defaults changed by values
    // ("impressao_automatica.usa_impressao_automatica" -> "S").
    void settings(const std::map<QString, QString>& values);
    // The module's switch status as one text, for short assertions:
    // "search on|off, printing on|off, timer <ms>|off".
    QString state() const;
    autoprint::TDmImpressaoAutomatica& modulo() { return *modulo_; }

    const QDateTime inicio{QDate(2026, 1, 4), QTime(9, 0, 0)};
    std::unique_ptr<ScopedClock> clock;
    MemorySecretStore secrets;
    std::unique_ptr<RecordingScreenServices> screens;
    std::unique_ptr<sync::Runtime> runtime;
    autoprint::TDmImpressaoAutomatica* modulo_ = nullptr;
};

} // namespace zk::test
