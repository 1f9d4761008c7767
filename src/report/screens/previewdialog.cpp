/*
 * A modal window that owns a prepared report and shows one page at a time as a rendered image.
 * Every change of page or zoom goes through showPage or setZoom, which clamp the value and call
 * render. render rebuilds the page label, the navigation buttons' enabled state and the page image
 * from page_ and zoom_. Saving writes the whole report to PDF, and printing runs the caller's
 * callback with its errors shown in a message box.
 */
#include "report/screens/previewdialog.h"

#include "report/output.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace zk::report {

PreviewDialog::PreviewDialog(PreparedReport report, PreviewOptions options, QWidget* parent)
    : QDialog(parent), report_(std::move(report)), options_(std::move(options))
{
    setWindowTitle(options_.title);
    setModal(true);
    resize(900, 700);

    auto* bar = new QHBoxLayout;
    first_ = new QPushButton(QStringLiteral("Primeira"), this);
    prev_ = new QPushButton(QStringLiteral("Anterior"), this);
    next_ = new QPushButton(QStringLiteral("Próxima"), this);
    last_ = new QPushButton(QStringLiteral("Última"), this);
    pageLabel_ = new QLabel(this);
    bar->addWidget(first_);
    bar->addWidget(prev_);
    bar->addWidget(pageLabel_);
    bar->addWidget(next_);
    bar->addWidget(last_);
    bar->addStretch();
    if (options_.allowZoom) {
        zoomBox_ = new QComboBox(this);
        for (int z : {50, 75, 100, 150, 200, 300})
            zoomBox_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
        // Index 2 is the 100% entry, matching the initial zoom_ of 1.0; each entry's data is its
        // factor, 50 giving 0.5.
        zoomBox_->setCurrentIndex(2);
        bar->addWidget(zoomBox_);
        connect(zoomBox_, &QComboBox::currentIndexChanged, this,
                [this](int i) { setZoom(zoomBox_->itemData(i).toDouble()); });
    }
    auto* save = new QPushButton(QStringLiteral("Salvar como PDF"), this);
    bar->addWidget(save);
    if (options_.print) {
        auto* print = new QPushButton(QStringLiteral("Imprimir"), this);
        bar->addWidget(print);
        connect(print, &QPushButton::clicked, this, [this] {
            // A std::exception thrown by the caller's callback is shown as a warning under the
            // dialog's title, and the dialog stays open.
            try {
                options_.print();
            } catch (const std::exception& e) {
                QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
            }
        });
    }
    auto* close = new QPushButton(QStringLiteral("Fechar"), this);
    bar->addWidget(close);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The label gets no parent here; setWidget makes the scroll area its owner.
    canvas_ = new QLabel;
    scroll_->setWidget(canvas_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { showPage(0); });
    connect(prev_, &QPushButton::clicked, this, [this] { showPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { showPage(page_ + 1); });
    connect(last_, &QPushButton::clicked, this, [this] { showPage(pageCount() - 1); });
    connect(save, &QPushButton::clicked, this, &PreviewDialog::askAndSave);
    // Fechar accepts, so exec returns QDialog::Accepted; closing the window by other means
    // rejects.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    render();
}

QString PreviewDialog::pageLabelText() const
{
    if (report_.pages.empty())
        return QStringLiteral("Nenhuma página");
    return QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(pageCount());
}

void PreviewDialog::showPage(int index)
{
    if (report_.pages.empty())
        return;
    // Out-of-range requests are clamped: Anterior on page 0 asks for -1 and stays on 0, and
    // Próxima on the last page stays there.
    page_ = std::clamp(index, 0, pageCount() - 1);
    render();
}

void PreviewDialog::setZoom(double zoom)
{
    // A factor not in the box, such as 1.25, makes findData return -1 and leaves the box with no
    // entry chosen.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    if (zoomBox_) {
        // The box shows the zoom in use, also when it was set from outside.
        const QSignalBlocker quiet(zoomBox_);
        zoomBox_->setCurrentIndex(zoomBox_->findData(zoom_));
    }
    render();
}

void PreviewDialog::render()
{
    pageLabel_->setText(pageLabelText());
    first_->setEnabled(page_ > 0);
    prev_->setEnabled(page_ > 0);
    // With no pages pageCount is 0, so page_ + 1 < 0 is false and all four buttons are disabled.
    next_->setEnabled(page_ + 1 < pageCount());
    last_->setEnabled(page_ + 1 < pageCount());
    if (report_.pages.empty()) {
        canvas_->setPixmap(QPixmap());
        canvas_->setText(QStringLiteral("Nenhuma página para mostrar."));
        canvas_->adjustSize();
        return;
    }
    // The scale is 96 times zoom times the screen's device pixel ratio, so 150% on a 2x screen
    // renders at 288; setting that ratio on the image makes Qt show it at the logical size, with
    // full sharpness.
    const double dpr = devicePixelRatioF();
    QImage image = renderPageImage(report_.pages[static_cast<size_t>(page_)], 96.0 * zoom_ * dpr);
    image.setDevicePixelRatio(dpr);
    canvas_->setPixmap(QPixmap::fromImage(image));
    canvas_->adjustSize();
}

bool PreviewDialog::saveAsPdf(const QString& path)
{
    try {
        writePdf(report_, path);
        return true;
    } catch (const std::exception& e) {
        QMessageBox::warning(this, windowTitle(), QString::fromUtf8(e.what()));
        return false;
    }
}

void PreviewDialog::askAndSave()
{
    // The user's documents (the home folder when there is none), not the
    // program's working folder, which the user neither knows nor should fill.
    QString pasta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (pasta.isEmpty() || !QDir(pasta).exists())
        pasta = QDir::homePath();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar como PDF"), pasta,
                                                QStringLiteral("PDF (*.pdf)"));
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty())
        return;
    // The test ignores case, so relatorio.PDF is kept as is and relatorio becomes relatorio.pdf.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    // The result is not needed here: saveAsPdf already shows any failure.
    saveAsPdf(path);
}

} // namespace zk::report
