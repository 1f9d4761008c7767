#pragma once
// What the template editor's property forms work through: the edit of the
// template, the datasets registered with the report, and the dialog's
// answers to an edit made (so it can redraw and mark the template changed)
// or refused (a message for the user).
#include "report/datasource.h"
#include "report/templateedit.h"

#include <functional>

class QMenu;
class QWidget;

namespace zk::report {

struct EditorContext
{
    TemplateEdit* edit = nullptr;
    const DataSourceSet* data = nullptr;
    // node: the element changed; structural: elements added or removed. The
    // change recorded is there to take (TemplateEdit::takeChange).
    std::function<void(const pugi::xml_node& node, bool structural)> edited;
    std::function<void(const QString& message)> warn;

    // Runs an edit as one recorded change (one undo step); a refusal takes
    // back what it wrote, goes to warn and returns false.
    template <typename Change> bool apply(const pugi::xml_node& node, Change change, bool structural = false)
    {
        edit->beginChange();
        try {
            change();
        } catch (const TemplateEditError& e) {
            edit->cancelChange();
            warn(QString::fromUtf8(e.what()));
            return false;
        }
        edited(node, structural);
        return true;
    }
};

// A menu of the registered datasets, each with its fields; choosing one
// calls chosen(dataset, field). Rebuilt at every opening, so datasets
// registered later show too.
QMenu* fieldMenu(const DataSourceSet& data, QWidget* parent,
                 std::function<void(const QString& dataSet, const QString& field)> chosen);

} // namespace zk::report
