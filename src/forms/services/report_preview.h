#pragma once
// Reports: a layout paints its pages onto a QPrinter (a real printer, the preview, or a PDF
// file). Production previews through QPrintPreviewDialog, from which the user prints; tests
// install ScriptedPreview, which renders each previewed report to PDF. A print job that cannot
// start throws PrinterError; a failure inside the preview is re-thrown after it closes.

#include <QPageSize>
#include <QString>

class QPageLayout;
class QPainter;
class QPrinter;
class QWidget;

namespace voltrell::forms {

class ReportLayout {
 public:
  virtual ~ReportLayout() = default;
  virtual QString name() const = 0;  // e.g. "PRNASSDETAIL"
  // The caption of the preview window.
  virtual QString title() const { return name(); }
  // Paints every page with painter (active on printer); calls printer.newPage() between pages.
  virtual void paint(QPainter& painter, QPrinter& printer) = 0;
};

class PreviewService {
 public:
  virtual ~PreviewService() = default;
  // Shows the preview over `parent` (nullptr: the active window) until the user closes it.
  virtual void preview(ReportLayout& layout, QWidget* parent) = 0;
  static PreviewService& platform();
};

void previewReport(ReportLayout& layout, QWidget* parent = nullptr);
// Paints the layout onto printer; throws PrinterError when the job cannot start.
void paintReport(ReportLayout& layout, QPrinter& printer);
// Writes the layout to a PDF file on paper of `size`, portrait, with the report margins.
void renderToPdf(ReportLayout& layout, const QString& pdfPath,
                 QPageSize::PageSizeId size = QPageSize::A4);
// Writes the layout to a PDF file on the paper and margins of `page`.
void renderToPdf(ReportLayout& layout, const QString& pdfPath, const QPageLayout& page);

}  // namespace voltrell::forms
