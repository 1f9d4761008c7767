#pragma once
// A one-line label for text of any length in a place of fixed width (the
// user panel's name and e-mail, the company's name in the bar): it shows as
// much as fits and ends it with "…" instead of cutting a letter in half at
// its edge. text() stays the whole text; whoever fills it also puts the whole
// text in the tool tip, so nothing is lost to the reader.
#include <QLabel>

namespace zk {

class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text as painted at the label's present width.
    QString shownText() const;
    // The label may be made narrower than its text.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zk
