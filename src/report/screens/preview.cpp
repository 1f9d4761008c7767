#include "report/screens/preview.h"

namespace zk::report {

int preview(Report& report, QWidget* parent, PreviewOptions options)
{
    PreparedReport prepared = report.prepare();
    // No output for an empty report: no window either.
    if (prepared.pages.empty())
        return QDialog::Rejected;
    PreviewDialog dialog(std::move(prepared), std::move(options), parent);
    return dialog.exec();
}

} // namespace zk::report
