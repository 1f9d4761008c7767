/*
 * Manages the XDG autostart entry that starts the program at login. The entry's path comes from
 * XDG_CONFIG_HOME, or ~/.config when that is unset. DefinirInicializacaoAutomatica writes the file
 * with an Exec value built by ExecDesktop, or deletes it. ExisteInicializacaoAutomatica tests only
 * whether the file exists.
 */
#include "platform/inicializacaoautomatica.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace zk::platform {

QString CaminhoInicializacaoAutomatica()
{
    // An empty variable is treated the same as an unset one.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/ZelkoriaImpressao.desktop");
}

bool ExisteInicializacaoAutomatica()
{
    return QFile::exists(CaminhoInicializacaoAutomatica());
}

QString ExecDesktop(const QString& programPath)
{
    // Inside a quoted argument: escape the four characters the desktop-entry
    // rules name, and write a literal "%" as "%%" (field codes).
    QString quoted;
    // Order matters: argument quoting runs first, and the string escaping of the second pass then
    // doubles the backslashes it added. For /a b/"x"% the first pass gives "/a b/\"x\"%%" and the
    // final value is "/a b/\\"x\\"%%".
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The value is then a desktop-file string, whose own escaping doubles
    // backslashes; line breaks could end the key early.
    QString value;
    for (const QChar c : quoted) {
        if (c == QLatin1Char('\\'))
            value += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

bool DefinirInicializacaoAutomatica(bool ativar, const QString& programPath)
{
    const QString path = CaminhoInicializacaoAutomatica();
    // Turning it off succeeds when the file is already absent, and fails only when an existing
    // file cannot be removed.
    if (!ativar)
        return !QFile::exists(path) || QFile::remove(path);
    // mkpath also succeeds when the autostart folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file that commit() renames into place, so a failed write
    // never leaves a partial entry at the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Zelkória Impressão\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(ExecDesktop(programPath));
    file.write(text.toUtf8());
    // The result of write() is not checked; commit() reports the failure of the whole save.
    return file.commit();
}

} // namespace zk::platform
