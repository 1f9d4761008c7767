/*
 * Starts a private Xvfb server in the constructor, reads the display number it announces and keeps
 * ":N" as the display name; the destructor terminates the server. Every other action runs xdotool
 * or import as a short child process through run(), with DISPLAY set to that name and bounded by
 * kEventWaitMs. run() reports success only for a normal exit with status 0. A missing tool, or a
 * server that never announces a display, throws std::runtime_error from the constructor.
 * countPixels is a standalone helper for checking photographs.
 */
#include "virtual_display.h"

#include "support/event_wait.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <stdexcept>

namespace zk::test {
namespace {

[[noreturn]] void unavailable(const QString& reason)
{
    throw std::runtime_error(("Test display unavailable: " + reason).toStdString());
}

// Looks the tool up on PATH. An empty path means it was not found and throws, naming the package
// to install.
QString requireTool(const QString& program, const char* package)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        unavailable(QStringLiteral("%1 is not installed (scripts/install-deps.sh installs %2)")
                        .arg(program, QLatin1String(package)));
    return path;
}

} // namespace

VirtualDisplay::VirtualDisplay(const QString& screen)
{
    const QString xvfb = requireTool(QStringLiteral("Xvfb"), "xvfb");
    // xdotool and import are checked now, though only Xvfb's path is kept, so a missing tool fails
    // at construction rather than at the first action.
    requireTool(QStringLiteral("xdotool"), "xdotool");
    requireTool(QStringLiteral("import"), "imagemagick");

    xvfb_ = std::make_unique<QProcess>();
    xvfb_->setProcessChannelMode(QProcess::SeparateChannels);
    // -displayfd 1: Xvfb takes the first free display and writes its number
    // on standard output once it accepts clients.
    xvfb_->start(xvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
    if (!xvfb_->waitForStarted(kEventWaitMs))
        unavailable(QStringLiteral("Xvfb did not start: ") + xvfb_->errorString());
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // Reads until a whole line has arrived, since the number may come in pieces. Each pass waits
    // at most 200 ms. The loop throws, quoting Xvfb's standard error, once Xvfb is no longer
    // running or kEventWaitMs has passed.
    while (!number.contains('\n')) {
        if (xvfb_->state() != QProcess::Running || clock.elapsed() > kEventWaitMs)
            unavailable(QStringLiteral("Xvfb gave no display number: ") +
                        QString::fromLocal8Bit(xvfb_->readAllStandardError()));
        xvfb_->waitForReadyRead(200);
        number += xvfb_->readAllStandardOutput();
    }
    // For example, output "99\n" becomes ":99".
    name_ = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
}

VirtualDisplay::~VirtualDisplay()
{
    if (xvfb_ && xvfb_->state() == QProcess::Running) {
        xvfb_->terminate();
        // A server that has not ended within 10 s of terminate is killed, then given 5 s more to
        // finish.
        if (!xvfb_->waitForFinished(10000))
            xvfb_->kill();
        xvfb_->waitForFinished(5000);
    }
}

QString VirtualDisplay::run(const QString& program, const QStringList& args, bool* ok) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), name_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A timeout or crash counts as not done, and the child is then killed. Whatever it wrote to
    // standard output is returned either way.
    const bool done = p.waitForFinished(kEventWaitMs) && p.exitStatus() == QProcess::NormalExit;
    if (ok)
        *ok = done && p.exitCode() == 0;
    if (!done)
        p.kill();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList VirtualDisplay::visibleWindowsTitled(const QString& title) const
{
    // Every mapped window with a title, then the exact title compared here:
    // xdotool would read the title as a pattern, accents and all.
    const QStringList ids =
        run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "."}, nullptr)
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList exact;
    for (const QString& id : ids)
        if (run(QStringLiteral("xdotool"), {"getwindowname", id}, nullptr).trimmed() == title)
            exact << id;
    return exact;
}

bool VirtualDisplay::focus(const QString& window) const
{
    bool ok = false;
    run(QStringLiteral("xdotool"), {"windowfocus", "--sync", window}, &ok);
    return ok;
}

bool VirtualDisplay::type(const QString& text) const
{
    bool ok = false;
    run(QStringLiteral("xdotool"), {"type", "--delay", "30", text}, &ok);
    return ok;
}

bool VirtualDisplay::key(const QString& keyName) const
{
    bool ok = false;
    run(QStringLiteral("xdotool"), {"key", keyName}, &ok);
    return ok;
}

QImage VirtualDisplay::photograph(const QString& png) const
{
    bool ok = false;
    run(QStringLiteral("import"), {"-display", name_, "-window", "root", png}, &ok);
    // A failed capture gives a null QImage. On success the image is read back from the file that
    // import wrote.
    return ok ? QImage(png) : QImage();
}

int countPixels(const QImage& image, QRgb colour)
{
    // RGB32 makes each scan line an array of QRgb. Rebuilding each pixel with qRgb sets its alpha
    // to 255, so colour must also carry alpha 255 (as qRgb gives) to match anything.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            n += qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x])) == colour ? 1 : 0;
    }
    return n;
}

} // namespace zk::test
