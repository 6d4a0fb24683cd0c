#pragma once
// Message boxes and questions. Every message of the program goes through the installed
// MessageService: production shows a QMessageBox at least as wide as its title, breaking no
// line that fits the screen; tests install ScriptedMessages, which records what was shown and
// gives scripted answers. Texts keep CR LF line breaks.

#include <QString>

namespace voltrell::forms {

enum class MessageIcon { None, Exclamation, Information, Question, Stop };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

struct Message {
  QString text;
  QString title;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
  friend bool operator==(const Message&, const Message&) = default;
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  virtual MessageAnswer show(const Message& message) = 0;
  static MessageService& platform();
};

// Shows the message through the installed service and returns the button pressed.
MessageAnswer showMessage(const QString& text, const QString& title,
                          MessageIcon icon = MessageIcon::Exclamation,
                          MessageButtons buttons = MessageButtons::Ok);

}  // namespace voltrell::forms
