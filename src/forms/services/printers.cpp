/*
 * Keeps the program's current printer as a plain name in one shared object, preselects it in Qt's
 * print dialog, and puts it on each QPrinter handed to aimAtCurrentPrinter.
 */
#include "forms/services/printers.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "forms/service_registry.h"

namespace voltrell::forms {
namespace {

class QtPrinters final : public PrinterService {
 public:
  QStringList installedPrinters() override { return QPrinterInfo::availablePrinterNames(); }

  // Returns the choice without making it current; the caller does that with setCurrentPrinter. An
  // empty optional means the dialog was not accepted.
  std::optional<QString> choosePrinter() override {
    QPrinter printer;
    if (!current_.isEmpty()) printer.setPrinterName(current_);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return printer.printerName();
  }

  void setCurrentPrinter(const QString& name) override { current_ = name; }
  QString currentPrinter() override { return current_; }

 private:
  QString current_;
};

}  // namespace

PrinterService& PrinterService::platform() {
  static QtPrinters printers;
  return printers;
}

PrinterService& printers() { return service<PrinterService>(); }

void aimAtCurrentPrinter(QPrinter& printer) {
  const QString name = printers().currentPrinter();
  if (!name.isEmpty()) printer.setPrinterName(name);
}

}  // namespace voltrell::forms
