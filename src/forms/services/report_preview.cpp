/*
 * Shows reports and saves them as PDF by sending both routes through paintReport, which opens a
 * painter on a QPrinter and hands both to the layout. The preview paints on the printer its dialog
 * supplies, while the PDF functions build a QPrinter of their own and differ only in where its
 * page layout comes from. Exceptions raised while the dialog runs its signals are held until exec
 * returns and then thrown to the caller.
 */
#include "forms/services/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QIcon>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <exception>

#include "forms/service_registry.h"
#include "forms/services/printers.h"

namespace voltrell::forms {
namespace {

// A4 paper is 210 mm wide, so 12 mm on each side leaves 186 mm for the report.
constexpr double kReportMarginMm = 12;

// Portrait, with the report margins; the paper size stays the printer's unless given.
void setReportPage(QPrinter& printer) {
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(
      QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
      QPageLayout::Millimeter);
}

// Qt's print preview (print, page set-up, zoom) with a "Save as PDF..." button added to its
// tool bar. A failure while painting or saving closes the preview and is thrown after it.
class QtPreview final : public PreviewService {
 public:
  void preview(ReportLayout& layout, QWidget* parent) override {
    QPrinter printer(QPrinter::HighResolution);
    aimAtCurrentPrinter(printer);
    setReportPage(printer);
    QPrintPreviewDialog dialog(&printer, parent ? parent : QApplication::activeWindow());
    dialog.setWindowTitle(layout.title());
    std::exception_ptr failure;
    // Exceptions must not pass through Qt's event loop, so the first one is kept here and later
    // work is skipped.
    auto guarded = [&](auto&& work) {
      if (failure) return;
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
        // The zero timer closes the dialog from the event loop, not in the middle of the signal
        // that failed.
        QTimer::singleShot(0, &dialog, &QDialog::reject);
      }
    };
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* target) { guarded([&] { paintReport(layout, *target); }); });
    if (auto* toolBar = dialog.findChild<QToolBar*>()) {
      QAction* save = toolBar->addAction(QIcon::fromTheme(QStringLiteral("document-save-as")),
                                         QStringLiteral("Save as PDF..."));
      save->setToolTip(QStringLiteral("Save as PDF"));
      QObject::connect(save, &QAction::triggered, &dialog, [&] {
        QString path = QFileDialog::getSaveFileName(&dialog, QStringLiteral("Save as PDF"),
                                                    layout.name() + QStringLiteral(".pdf"),
                                                    QStringLiteral("PDF files (*.pdf)"));
        if (path.isEmpty()) return;
        // Letter case is ignored: LIST.PDF stays as it is, while list becomes list.pdf.
        if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) path += u".pdf";
        // Reads the page layout at the moment of saving, so changes made in the dialog's page
        // set-up reach the file.
        guarded([&] { renderToPdf(layout, path, printer.pageLayout()); });
      });
    }
    dialog.exec();
    if (failure) std::rethrow_exception(failure);
  }
};

}  // namespace

PreviewService& PreviewService::platform() {
  static QtPreview preview;
  return preview;
}

void previewReport(ReportLayout& layout, QWidget* parent) {
  service<PreviewService>().preview(layout, parent);
}

void paintReport(ReportLayout& layout, QPrinter& printer) {
  QPainter painter;
  // The message keeps the beginning that PrinterError asks for: a printer named Office gives
  // "Error accessing printer Office".
  if (!painter.begin(&printer)) {
    throw PrinterError(QStringLiteral("Error accessing printer ") + printer.printerName());
  }
  layout.paint(painter, printer);
  painter.end();
}

// This printer only serves to build the page layout; the other overload paints on one of its own.
void renderToPdf(ReportLayout& layout, const QString& pdfPath, QPageSize::PageSizeId size) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(size));
  setReportPage(printer);
  renderToPdf(layout, pdfPath, printer.pageLayout());
}

void renderToPdf(ReportLayout& layout, const QString& pdfPath, const QPageLayout& page) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  printer.setPageLayout(page);
  paintReport(layout, printer);
}

}  // namespace voltrell::forms
