/*
 * Builds a menu of data sets, sorted case-insensitively, each a submenu of its field names; the
 * menu is refilled each time it opens, and picking a field calls chosen with the set's name and
 * the field's name.
 */
#include "report/screens/editorcontext.h"

#include <QMenu>

namespace zk::report {

QMenu* fieldMenu(const DataSourceSet& data, QWidget* parent,
                 std::function<void(const QString& dataSet, const QString& field)> chosen)
{
    auto* menu = new QMenu(parent);
    // The menu is cleared and refilled on every aboutToShow, so it lists the sets present when it
    // opens. data is captured by reference, so it must outlive the menu.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &data, chosen] {
        menu->clear();
        QStringList names = data.names();
        names.sort(Qt::CaseInsensitive);
        for (const QString& name : names) {
            const auto source = data.find(name);
            if (!source)
                continue;
            QMenu* sub = menu->addMenu(name);
            for (const QString& field : source->fieldNames())
                sub->addAction(field, menu, [chosen, name, field] { chosen(name, field); });
        }
        if (menu->isEmpty())
            menu->addAction(QStringLiteral("Nenhum conjunto de dados"))->setEnabled(false);
    });
    return menu;
}

} // namespace zk::report
