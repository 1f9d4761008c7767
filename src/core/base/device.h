#pragma once
// The device's identity towards the cloud service: name, operating system,
// program version and the persistent device token.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace zk {

// COMPUTERNAME when set, otherwise the host name, otherwise model + " " +
// system version.
QString ObterNomeDispositivo();
// Always empty on this platform.
QString ObterModeloDispositivo();
// "LINUX".
QString ObterSistemaOperacional();
// The distribution's major version ("12" on Debian 12); the kernel's major
// version when the distribution gives none.
QString ObterVersaoSistemaOperacional();

// The program version's digits read as one integer (1.0.12.4 gives 10124);
// -1 when they do not fit in 32 bits.
int ObterVersaoAplicativo();
// The same rule for any version text (pure, for tests).
int versaoParaInteiro(const QString& version);
// The program version as "a.b.c.d".
QString versaoAplicativoTexto();
// The version label the main window shows and every error record copies:
// "Versão (N)" for the version number N (-1 when unreadable).
QString textoVersao(int numero);
// textoVersao(ObterVersaoAplicativo()).
QString textoVersaoAplicativo();

// The hardware identifier: the last network adapter's address as
// "AA-BB-CC-DD-EE-FF" (loopback, virtual adapters and all-zero addresses
// skipped when a real one exists); else the serial of the volume holding the
// program folder as "XXXX-XXXX"; else empty.
QString ObterIdentificadorHardware();

// Formats bytes as upper-case hex pairs joined by "-"; empty for no bytes.
QString formatarEnderecoHardware(const QByteArray& bytes);
// "XXXX-XXXX"; empty for 0 (no serial).
QString formatarSerialVolume(std::uint32_t serial);

// The device token kept in "deviceToken.txt" in the program folder: read
// back when the file holds one (CR LF removed, upper case), otherwise the
// hardware identifier, or the SHA-256 of a seed text when there is none,
// written once and kept for good. Concurrent first calls agree on one token.
// Throws std::runtime_error when the file cannot be written.
QString ObterTokenDispositivo(const QString& seed = QString());

// The same with the folder and the hardware-identifier source given (tests).
QString obterTokenDispositivoEm(const QString& folder, const std::function<QString()>& hardwareId,
                                const QString& seed = QString());

} // namespace zk
