// Saves pictures of message boxes with long titles and long lines, as the platform service
// shows them, into the folder given (default /tmp/screens). Each picture is of the screen
// around the box, so that under a window manager the title bar is seen too. Not a test: run
// it under a real or virtual display.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "forms/services/messages.h"
#include "forms/testing/window_picture.h"

using namespace voltrell;

namespace {

struct Sample {
  const char* name;
  forms::Message message;
};

// Pictures the box in front once it has settled, then answers it.
void pictureAndAnswer(const QString& folder, const QString& name) {
  QTimer::singleShot(300, [folder, name] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return pictureAndAnswer(folder, name);
    const QRect around = box->frameGeometry().adjusted(-20, -20, 20, 20);
    const QString file = forms::windowPictureFile(folder, name);
    box->screen()
        ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
        .save(file);
    qInfo("%s", qPrintable(file));
    box->buttons().front()->click();
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);
  const QString crlf = QStringLiteral("\r\n");
  const Sample samples[] = {
      {"MSG-delete",
       {QStringLiteral("Are You Sure"), QStringLiteral("Delete DataLocation"),
        forms::MessageIcon::Exclamation, forms::MessageButtons::YesNo}},
      {"MSG-locked",
       {QStringLiteral("System Is Locked - Try Later"),
        QStringLiteral("/home/ann/Documents/VoltrellData/Voltrell6/LOCKED.DCT exists"),
        forms::MessageIcon::Exclamation, forms::MessageButtons::OkCancel}},
      {"MSG-bad-folder",
       {QStringLiteral("Unable to use the location specified as a parameter on the command line") +
            crlf + QStringLiteral("for creating list of Query Registers."),
        QStringLiteral("Folder : /srv/shared/registers/ Does not exist."),
        forms::MessageIcon::Exclamation, forms::MessageButtons::Ok}},
      {"MSG-restart",
       {QStringLiteral("The Database has been renumbered.") + crlf +
            QStringLiteral("Please restart the System to use the new number."),
        QStringLiteral("Restart"), forms::MessageIcon::None, forms::MessageButtons::Ok}},
      {"MSG-damaged-index",
       {QStringLiteral("The Index Of /home/ann/Documents/VoltrellData/Voltrell6/POPPM.DBF Is "
                       "Damaged") +
            crlf + QStringLiteral("It Will Be Rebuilt Now"),
        QStringLiteral("Damaged Index"), forms::MessageIcon::Exclamation,
        forms::MessageButtons::Ok}},
      {"MSG-damaged-file",
       {QStringLiteral("Unable to Read /home/ann/Documents/VoltrellData/Voltrell6/POPASSET.DBF") +
            crlf + QStringLiteral("Header length beyond the end of the file") + crlf + crlf +
            QStringLiteral("Nothing has been changed. Restore the database from a backup,") + crlf +
            QStringLiteral("or contact support with the name of the file."),
        QStringLiteral("Damaged File"), forms::MessageIcon::Exclamation,
        forms::MessageButtons::Ok}},
  };
  for (const Sample& sample : samples) {
    pictureAndAnswer(folder, QString::fromLatin1(sample.name));
    forms::MessageService::platform().show(sample.message);
  }
  return 0;
}
