#pragma once
// Reports: a layout paints its pages onto a QPrinter (a real printer, the preview, or a PDF
// file). Production previews through QPrintPreviewDialog, from which the user prints; tests
// install ScriptedPreview, which renders each previewed report to PDF. A print job that cannot
// start throws PrinterError; a failure inside the preview is re-thrown after it closes.

#include <QPageSize>
#include <QString>

class QPainter;
class QPrinter;

namespace voltrell::forms {

class ReportLayout {
 public:
  virtual ~ReportLayout() = default;
  virtual QString name() const = 0;  // e.g. "PRNASSDETAIL"
  // Paints every page with painter (active on printer); calls printer.newPage() between pages.
  virtual void paint(QPainter& painter, QPrinter& printer) = 0;
};

class PreviewService {
 public:
  virtual ~PreviewService() = default;
  virtual void preview(ReportLayout& layout) = 0;
  static PreviewService& platform();
};

void previewReport(ReportLayout& layout);
// Paints the layout onto printer; throws PrinterError when the job cannot start.
void paintReport(ReportLayout& layout, QPrinter& printer);
// Writes the layout to a PDF file on paper of `size`, portrait, with the report margins.
void renderToPdf(ReportLayout& layout, const QString& pdfPath,
                 QPageSize::PageSizeId size = QPageSize::A4);

}  // namespace voltrell::forms
