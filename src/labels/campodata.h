#pragma once
// A date field that can be typed into: day, month and year in the Brazilian
// order (dd/MM/yyyy), with the calendar and the arrow keys as well.
//
// The toolkit's date edit only takes a typed digit into a section that is
// selected; a click leaves the cursor inside the day, so "01" typed there
// was refused and nothing changed. Here the first digit typed into a section
// replaces it whole, the next ones go on filling it, and a full section
// moves on to the next. What makes no date (31/02, day 00, letters) is
// refused in place: the field keeps its last valid date.
#include <QDateEdit>

namespace zk::labels {

class CampoData : public QDateEdit
{
    Q_OBJECT
public:
    CampoData(const QDate& data, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The section being typed into, or -1 before its first digit.
    int secaoDigitada_ = -1;
    // The last digit filled its section and the cursor moved to the next.
    bool avancou_ = false;
};

} // namespace zk::labels
