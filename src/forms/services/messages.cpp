/*
 * Turns a message into a modal Qt box and the pressed button into an answer. showMessage() hands
 * the message to the service in use; QtMessages, the platform's own, maps icon and buttons, widens
 * the box and runs it. The width is worked out before exec() but after the box has its title and
 * icon, since both are measured.
 */
#include "forms/services/messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

#include "forms/service_registry.h"

namespace voltrell::forms {
namespace {

QMessageBox::Icon qtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Stop:
      return QMessageBox::Critical;
    case MessageIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons qtButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return QMessageBox::Ok;
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
  }
  // Reached only by a value outside the enumeration; the box still gets a button to close it.
  return QMessageBox::Ok;
}

MessageAnswer answerOf(int button) {
  switch (button) {
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Retry:
      return MessageAnswer::Retry;
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    default:
      // Cancel itself and whatever else exec() returns count as Cancel.
      return MessageAnswer::Cancel;
  }
}

// Widens a box beyond Qt's usual limit of about 500 pixels so that its title is not cut
// and no line of its text is broken that the screen has room for.
void fitTitleAndLines(QMessageBox& box, const QString& text) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const QFontMetrics metrics(box.font());
  int longestLine = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    longestLine = std::max(longestLine, metrics.horizontalAdvance(line));
  }
  const int iconPart =
      box.iconPixmap().isNull() ? 0 : box.iconPixmap().width() + 4 * metrics.averageCharWidth();
  QFont titleFont = box.font();
  titleFont.setBold(true);
  // The title bar also holds the window's icon and buttons.
  const int titleWidth =
      QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + 8 * metrics.height();
  // A line of 600 pixels with an icon part of 60 and an average character of 7 needs 674; a title
  // needing 428 changes nothing, and a screen 640 wide cuts it to 600.
  int width = std::max(longestLine + iconPart + 2 * metrics.averageCharWidth(), titleWidth);
  if (const QScreen* screen = box.screen())
    width = std::min(width, screen->availableGeometry().width() - 40);
  // The box sizes itself to its layout, so a spacer of no height in a new last row across all
  // columns holds it that wide; the grid takes ownership of the spacer.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

class QtMessages final : public MessageService {
 public:
  MessageAnswer show(const Message& message) override {
    QString text = message.text;
    // The lines are split at the line feed alone, and a carriage return left at their ends would
    // be measured with them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(qtIcon(message.icon), message.title, text, qtButtons(message.buttons),
                    QApplication::activeWindow());
    // Left to itself Qt guesses the format and could take text that looks like HTML for markup.
    box.setTextFormat(Qt::PlainText);
    fitTitleAndLines(box, text);
    return answerOf(box.exec());
  }
};

}  // namespace

MessageService& MessageService::platform() {
  static QtMessages messages;
  return messages;
}

MessageAnswer showMessage(const QString& text, const QString& title, MessageIcon icon,
                          MessageButtons buttons) {
  return service<MessageService>().show(Message{text, title, icon, buttons});
}

}  // namespace voltrell::forms
