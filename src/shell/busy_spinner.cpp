/*
 * Draws a ring of twelve dots whose darkest dot moves one place every 80 ms. The timer runs only
 * while the widget is shown, so a hidden spinner does no work.
 */
#include "shell/busy_spinner.h"

#include <QPainter>
#include <cmath>

namespace zk {
namespace {
constexpr int kDots = 12;
}

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent)
{
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kDots;
        update();
    });
}

void BusySpinner::showEvent(QShowEvent* event)
{
    timer_.start();
    QWidget::showEvent(event);
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal size = std::min(width(), height());
    const QPointF centre(width() / 2.0, height() / 2.0);
    const qreal radius = size * 0.38;
    const qreal dot = size * 0.08;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kDots; ++i) {
        // Angles start a quarter turn back, at the top, and grow clockwise on screen, because
        // screen y grows downward.
        const qreal angle = 2 * M_PI * i / kDots - M_PI / 2;
        // The head of the ring is the darkest dot; the tail fades out.
        const int age = (step_ - i + kDots) % kDots;
        QColor c(0, 172, 250);
        // Alpha falls from 1.0 at age 0 to 1 − 11/12 × 0.85 ≈ 0.22 for the oldest dot, so the tail
        // never vanishes entirely.
        c.setAlphaF(1.0 - age / static_cast<qreal>(kDots) * 0.85);
        p.setBrush(c);
        p.drawEllipse(centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius), dot, dot);
    }
}

} // namespace zk
