#pragma once
// Where the program keeps its files.
//
// Everything lives in folders beside the program file. When that folder is not
// writable (a system-wide install), the user's XDG data folder is used instead.
// ZELKORIA_DATA_DIR overrides both, for tests and portable runs.
#include <QString>

namespace zk {

class Paths
{
public:
    // The data root with a trailing "/". Resolved once, then cached.
    static QString dataRoot();

    // Forces the data root (tests). An empty text goes back to the normal
    // resolution on the next call.
    static void setDataRoot(const QString& root);

    // dataRoot() + relative, with no check on relative: callers that take a
    // name from outside go through safeChildPath().
    static QString join(const QString& relative);

    // folder + "/" + name when name is a plain file name that stays inside
    // folder (no separators, no "..", no drive or control characters);
    // otherwise an empty text.
    static QString safeChildPath(const QString& folder, const QString& name);

    // Creates folder (and parents) when missing, each folder it creates
    // readable by the user alone (0700) whatever the umask: they hold the
    // user's data. Folders that exist keep their mode. False when it cannot.
    static bool ensureFolder(const QString& folder);
};

// The program folder in the system's sense: the data root, with a trailing "/".
QString ObterCaminhoSistema();

} // namespace zk
