// Saves pictures of the utilities OTHUTILS (both pages), the project settings EDITPROJ (both
// pages, with a logo) and the change of project number CHANPROJ into the folder given
// (default /tmp/screens), for looking at their layouts on a real screen (xvfb-run). Builds a
// throw-away database first.
#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QTabWidget>

#include "common/run_state.h"
#include "forms/navigator.h"
#include "forms/testing/window_picture.h"
#include "projects/project/project_test_support.h"
#include "projects/windows/change_project_window.h"
#include "projects/windows/project_settings_window.h"
#include "shell/windows/other_utilities_window.h"
#include "store/data_folder.h"

using namespace voltrell;

namespace {

// A wide company logo as the bytes of a PNG file.
std::string sampleLogo() {
  // The pixels of a new QImage are uninitialised; the gradient fill covers the full 360 by 120
  // before anything else is drawn.
  QImage image(360, 120, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, 360, 0);
  gradient.setColorAt(0, QColor(20, 60, 140));
  gradient.setColorAt(1, QColor(60, 160, 220));
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
  painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("ACME SAFETY"));
  // Painting has to be finished before the image is encoded.
  painter.end();
  QByteArray bytes;
  // The buffer writes straight into bytes. The conversion at the end keeps the full length, so
  // zero bytes inside the PNG do not cut it short.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The window must contain a tab widget named PageFrame1. Pages are numbered from 1 in the file
// names: OTHUTILS gives OTHUTILS-page1, then OTHUTILS-page2.
void savePages(QWidget& window, const QString& folder, const QString& name) {
  auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageFrame1"));
  for (int page = 0; page < pages->count(); ++page) {
    pages->setCurrentIndex(page);
    forms::saveWindowPicture(window, folder, name + QStringLiteral("-page%1").arg(page + 1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Has to exist before any widget is made and before sampleLogo() draws text, which needs the
  // font system.
  QApplication application(argc, argv);
  const QString folder = forms::pictureFolder(argc, argv);

  projects::testing::ProjectDatabase db;
  db.addHeader("SITE1     ", "HEAD OFFICE - SECOND FLOOR WORKSHOP");
  {
    // The logo goes into the first record. The block drops poppj before any window is built on the
    // same database.
    auto poppj = db.open(store::POPPJ);
    poppj->goTop();
    poppj->replace(store::fields::LOGO, sampleLogo());
  }
  db.setText(store::kNonWorkingDays, "SUN,SAT,");
  db.setFlag(store::kBackup, true);
  common::RunState state;
  state.datalocation = db.folder();
  state.whereami = db.program();
  // Padded with blanks to ten characters, exactly as the header was added above.
  state.project = QStringLiteral("SITE1     ");
  state.projtitle = QStringLiteral("HEAD OFFICE - SECOND FLOOR WORKSHOP");
  store::DataFolder data(db.folder());
  forms::Navigator windows;
  // Fills the navigator's entries without opening anything. projectSettings takes an extra string,
  // so it needs a lambda of its own.
  const forms::WindowEntry nothing = [](common::RunState&, store::DataFolder&, QWidget*) {};
  windows.backup = windows.restore = windows.zipLocation = nothing;
  windows.changeProjectNumber = windows.packAndReindex = nothing;
  windows.projectSettings = [](common::RunState&, store::DataFolder&, const QString&, QWidget*) {};

  {
    // Each window lives in its own block and is destroyed before the next one is built on the same
    // data folder.
    shell::OtherUtilitiesWindow utilities(state, data, windows, nullptr);
    savePages(utilities, folder, QStringLiteral("OTHUTILS"));
  }
  {
    projects::ProjectSettingsWindow settings(state, data, state.project, nullptr);
    savePages(settings, folder, QStringLiteral("EDITPROJ"));
  }
  {
    projects::ChangeProjectWindow change(state, data, nullptr);
    forms::saveWindowPicture(change, folder, QStringLiteral("CHANPROJ"));
  }
  return 0;
}
