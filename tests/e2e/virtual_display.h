#pragma once
// An X display of the test's own (Xvfb), and the user at it: xdotool to find
// windows, focus them and type, ImageMagick's `import` to photograph the
// screen.
//
// Xvfb picks a free display number itself (-displayfd), so tests running in
// parallel never share or race for a display. Only local clients can connect
// (no TCP). Anything missing (Xvfb, xdotool, import) throws with the reason
// and the package that brings it: these tests never skip.
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace zk::test {

class VirtualDisplay
{
public:
    // screen: Xvfb's "WIDTHxHEIGHTxDEPTH".
    explicit VirtualDisplay(const QString& screen = QStringLiteral("1280x800x24"));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", for DISPLAY.
    QString name() const { return name_; }

    // The ids of the mapped top-level windows whose title is exactly `title`.
    QStringList visibleWindowsTitled(const QString& title) const;
    // Gives the keyboard focus to the window (there is no window manager).
    bool focus(const QString& window) const;
    // Types text, or presses a key ("Return"), on the focused window.
    bool type(const QString& text) const;
    bool key(const QString& keyName) const;

    // The whole screen, also written to `png`.
    QImage photograph(const QString& png) const;

private:
    // Runs a program on this display, bounded; its standard output. *ok says
    // whether it ended normally with status 0.
    QString run(const QString& program, const QStringList& args, bool* ok) const;

    std::unique_ptr<QProcess> xvfb_;
    QString name_;
};

// Pixels of exactly this colour in the image.
int countPixels(const QImage& image, QRgb colour);

} // namespace zk::test
