/*
 * Answers service requests without opening a dialog or starting a program: the request is
 * recorded, then the oldest queued answer is taken. When the queue is empty, a fixed fallback is
 * returned at once. The preview has no queue and renders a real PDF through renderToPdf.
 */
#include "forms/testing/scripted_services.h"

#include <QDir>

namespace voltrell::forms {
namespace {

MessageAnswer cautiousAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return MessageAnswer::Ok;
    case MessageButtons::YesNo:
      return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel:
      break;
  }
  return MessageAnswer::Cancel;
}

template <class T>
std::optional<T> takeFront(std::deque<T>& queue) {
  std::optional<T> front;
  if (!queue.empty()) {
    front.emplace(std::move(queue.front()));
    queue.pop_front();
  }
  return front;
}

}  // namespace

MessageAnswer ScriptedMessages::show(const Message& message) {
  shown_.push_back(message);
  return takeFront(answers_).value_or(cautiousAnswer(message.buttons));
}

// Two cases give nothing here: an empty queue, and a queued answer that is itself nothing.
std::optional<QString> ScriptedChoosers::next() {
  return takeFront(answers_).value_or(std::nullopt);
}

std::optional<QString> ScriptedChoosers::chooseFile(const FileRequest& request) {
  fileRequests_.push_back(request);
  return next();
}

std::optional<QString> ScriptedChoosers::choosePicture(const FileRequest& request) {
  fileRequests_.push_back(request);
  return next();
}

std::optional<QString> ScriptedChoosers::chooseFolder(const FolderRequest& request) {
  folderRequests_.push_back(request);
  return next();
}

std::optional<QString> ScriptedPrinters::choosePrinter() {
  ++choosersShown_;
  return takeFront(choices_).value_or(std::nullopt);
}

void ScriptedPreview::preview(ReportLayout& layout, QWidget* /*parent*/) {
  // The number is taken before the name is appended, so a first report named PRNASSDETAIL goes to
  // 1-PRNASSDETAIL.pdf. If rendering throws, the report is listed in reports_ but not in
  // pdfFiles_.
  const QString path = QDir(folder_).filePath(
      QStringLiteral("%1-%2.pdf").arg(reports_.size() + 1).arg(layout.name()));
  reports_ << layout.name();
  renderToPdf(layout, path);
  pdfFiles_ << path;
}

ProgramOutcome ScriptedPrograms::run(const ProgramRun& run) {
  runs_.push_back(run);
  // The default outcome reads as a program that could not be started.
  return takeFront(outcomes_).value_or(ProgramOutcome{});
}

}  // namespace voltrell::forms
