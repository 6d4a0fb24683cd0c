#pragma once
// Scripted versions of the forms services, for tests: each records what the program asked
// for and answers from a queue the test filled in advance. Install one for a scope with
// ScopedService (forms/service_registry.h). An unanswered request gets the cautious answer
// (OK, No or Cancel; no file; no printer) so that a test never blocks on a dialog.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

#include "forms/services/choosers.h"
#include "forms/services/messages.h"
#include "forms/services/printers.h"
#include "forms/services/program_runner.h"
#include "forms/services/report_preview.h"

namespace voltrell::forms {

class ScriptedMessages final : public MessageService {
 public:
  void answer(MessageAnswer answer) { answers_.push_back(answer); }
  MessageAnswer show(const Message& message) override;
  const std::vector<Message>& shown() const { return shown_; }

 private:
  std::deque<MessageAnswer> answers_;
  std::vector<Message> shown_;
};

class ScriptedChoosers final : public ChooserService {
 public:
  // Each answer serves the next request of any kind; nothing means the user cancelled.
  void answer(std::optional<QString> path) { answers_.push_back(std::move(path)); }
  std::optional<QString> chooseFile(const FileRequest& request) override;
  std::optional<QString> choosePicture(const FileRequest& request) override;
  std::optional<QString> chooseFolder(const FolderRequest& request) override;
  const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
  const std::vector<FolderRequest>& folderRequests() const { return folderRequests_; }

 private:
  std::optional<QString> next();
  std::deque<std::optional<QString>> answers_;
  std::vector<FileRequest> fileRequests_;
  std::vector<FolderRequest> folderRequests_;
};

class ScriptedPrinters final : public PrinterService {
 public:
  explicit ScriptedPrinters(QStringList installed = {}) : installed_(std::move(installed)) {}
  void answerChooser(std::optional<QString> printer) { choices_.push_back(std::move(printer)); }
  QStringList installedPrinters() override { return installed_; }
  std::optional<QString> choosePrinter() override;
  void setCurrentPrinter(const QString& name) override { current_ = name; }
  QString currentPrinter() override { return current_; }
  int choosersShown() const { return choosersShown_; }

 private:
  QStringList installed_;
  std::deque<std::optional<QString>> choices_;
  QString current_;
  int choosersShown_ = 0;
};

// Renders every previewed report to <folder>/<n>-<name>.pdf instead of showing it.
class ScriptedPreview final : public PreviewService {
 public:
  explicit ScriptedPreview(QString folder) : folder_(std::move(folder)) {}
  void preview(ReportLayout& layout, QWidget* parent) override;
  const QStringList& reports() const { return reports_; }  // layout names, in order
  const QStringList& pdfFiles() const { return pdfFiles_; }

 private:
  QString folder_;
  QStringList reports_;
  QStringList pdfFiles_;
};

class ScriptedPrograms final : public ProgramRunner {
 public:
  void answer(const ProgramOutcome& outcome) { outcomes_.push_back(outcome); }
  ProgramOutcome run(const ProgramRun& run) override;
  const std::vector<ProgramRun>& runs() const { return runs_; }

 private:
  std::deque<ProgramOutcome> outcomes_;
  std::vector<ProgramRun> runs_;
};

}  // namespace voltrell::forms
