#pragma once
// The modal preview of a prepared report: page navigation, zoom, "Salvar
// como PDF" and, when the caller offers one, a print button.
#include "report/prepared.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zk::report {

struct PreviewOptions
{
    bool allowZoom = true;
    // Called by the "Imprimir" button; no button when empty.
    std::function<void()> print;
    QString title = QStringLiteral("Visualizar Impressão");
};

class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    PreviewDialog(PreparedReport report, PreviewOptions options, QWidget* parent = nullptr);

    int pageCount() const { return static_cast<int>(report_.pages.size()); }
    int currentPage() const { return page_; }
    double zoom() const { return zoom_; }
    QString pageLabelText() const;

    void showPage(int index);
    void setZoom(double zoom);
    // Writes the whole report; false with a message box on failure.
    bool saveAsPdf(const QString& path);

private:
    void render();
    void askAndSave();

    PreparedReport report_;
    PreviewOptions options_;
    int page_ = 0;
    double zoom_ = 1.0;
    QLabel* pageLabel_ = nullptr;
    QLabel* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QComboBox* zoomBox_ = nullptr;
    QPushButton* first_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* last_ = nullptr;
};

} // namespace zk::report
