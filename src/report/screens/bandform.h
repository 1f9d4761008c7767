#pragma once
// The template editor's properties of a band: height, columns (count,
// width and gap) and the dataset it prints a row of.
#include "report/screens/editorcontext.h"

#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace zk::report {

class BandForm : public QWidget
{
    Q_OBJECT
public:
    BandForm(EditorContext& context, QWidget* parent = nullptr);
    void load(const pugi::xml_node& node);

private:
    void applyHeight();
    void applyColumns();
    void applyDataSet();

    EditorContext& context_;
    pugi::xml_node node_;
    QDoubleSpinBox* height_ = nullptr;
    QSpinBox* columns_ = nullptr;
    QDoubleSpinBox* columnWidth_ = nullptr;
    QDoubleSpinBox* columnGap_ = nullptr;
    QComboBox* dataSet_ = nullptr;
};

} // namespace zk::report
