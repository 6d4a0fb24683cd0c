#include "forms/services/report_preview.h"

#include <QApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <exception>

#include "forms/service_registry.h"
#include "forms/services/printers.h"

namespace voltrell::forms {
namespace {

constexpr double kReportMarginMm = 12;

// Portrait, with the report margins; the paper size stays the printer's unless given.
void setReportPage(QPrinter& printer) {
  printer.setPageOrientation(QPageLayout::Portrait);
  printer.setPageMargins(
      QMarginsF(kReportMarginMm, kReportMarginMm, kReportMarginMm, kReportMarginMm),
      QPageLayout::Millimeter);
}

class QtPreview final : public PreviewService {
 public:
  void preview(ReportLayout& layout) override {
    QPrinter printer(QPrinter::HighResolution);
    aimAtCurrentPrinter(printer);
    setReportPage(printer);
    QPrintPreviewDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(layout.name());
    std::exception_ptr failure;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
      if (failure) return;
      try {
        paintReport(layout, *target);
      } catch (...) {
        failure = std::current_exception();
        QTimer::singleShot(0, &dialog, &QDialog::reject);
      }
    });
    dialog.exec();
    if (failure) std::rethrow_exception(failure);
  }
};

}  // namespace

PreviewService& PreviewService::platform() {
  static QtPreview preview;
  return preview;
}

void previewReport(ReportLayout& layout) { service<PreviewService>().preview(layout); }

void paintReport(ReportLayout& layout, QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    throw PrinterError(QStringLiteral("Error accessing printer ") + printer.printerName());
  }
  layout.paint(painter, printer);
  painter.end();
}

void renderToPdf(ReportLayout& layout, const QString& pdfPath, QPageSize::PageSizeId size) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdfPath);
  printer.setPageSize(QPageSize(size));
  setReportPage(printer);
  paintReport(layout, printer);
}

}  // namespace voltrell::forms
