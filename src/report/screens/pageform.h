#pragma once
// The template editor's properties of a page: paper (A4, A5 or a custom
// size in mm), orientation and margins.
#include "report/screens/editorcontext.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;

namespace zk::report {

class PageForm : public QWidget
{
    Q_OBJECT
public:
    PageForm(EditorContext& context, QWidget* parent = nullptr);
    void load(const pugi::xml_node& node);

private:
    void applyPaper();
    void applyMargins();

    EditorContext& context_;
    pugi::xml_node node_;
    QComboBox* paper_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QDoubleSpinBox* left_ = nullptr;
    QDoubleSpinBox* top_ = nullptr;
    QDoubleSpinBox* right_ = nullptr;
    QDoubleSpinBox* bottom_ = nullptr;
};

} // namespace zk::report
