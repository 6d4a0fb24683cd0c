#pragma once
// The installed printers, the printer chooser and the program's current printer. Production
// uses QPrinterInfo and QPrintDialog; tests install ScriptedPrinters. A failure to start a
// print job is thrown as PrinterError, whose message the general handler recognises.

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

class QPrinter;

namespace voltrell::forms {

class PrinterError : public std::runtime_error {
 public:
  static constexpr int number = 125;
  // message begins "Error accessing printer" or "Error loading printer".
  explicit PrinterError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class PrinterService {
 public:
  virtual ~PrinterService() = default;
  virtual QStringList installedPrinters() = 0;  // empty: no printer installed
  // Shows the printer chooser; the chosen printer's name, or nothing when cancelled.
  virtual std::optional<QString> choosePrinter() = 0;
  // Makes an installed printer current; "" means the system's default printer.
  virtual void setCurrentPrinter(const QString& name) = 0;
  virtual QString currentPrinter() = 0;
  static PrinterService& platform();
};

PrinterService& printers();

// Directs a print job at the current printer.
void aimAtCurrentPrinter(QPrinter& printer);

}  // namespace voltrell::forms
