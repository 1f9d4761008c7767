#include "commands.h"

namespace zk::synccheck {

const std::vector<Command>& commands()
{
    static const std::vector<Command> table = {
        {"login", Needs::Nothing, checkLogin, runLogin},
        {"get", Needs::Company, checkGet, runGet},
        // Pending uploads, uploads and the error-log upload.
        {"pending", Needs::Company, {}, runPending},
        {"upload", Needs::Company, {}, runUpload},
        {"errors", Needs::Company, {}, runErrors},
        // Full, incremental and after-update synchronizations, under the gate.
        {"full", Needs::User, {}, runFull},
        {"changes", Needs::Company, {}, runChanges},
        {"after-update", Needs::User, {}, runAfterUpdate},
    };
    return table;
}

const Command* findCommand(const QString& name)
{
    for (const Command& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

} // namespace zk::synccheck
