#pragma once
// The preview's entry point: prepares a report and shows it in the modal
// preview dialog. A report without pages opens no window and returns
// QDialog::Rejected; otherwise the dialog's own result is returned. A report
// with more pages than the preview holds throws LayoutLimitError, with its
// message for the user, before any window opens.
#include "report/report.h"
#include "report/screens/previewdialog.h"

class QWidget;

namespace zk::report {

int preview(Report& report, QWidget* parent, PreviewOptions options = {});

} // namespace zk::report
