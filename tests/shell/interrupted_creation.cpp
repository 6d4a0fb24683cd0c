// Runs table creation on the data folder given first and kills itself with SIGKILL when the
// progress shows the second argument ("status:TEXT" or "BOX:TEXT"), as a power cut or a
// killed program would stop it there. Exits 3 when the point is never reached.
#include <QString>
#include <csignal>

#include "engine/table.h"
#include "store/data_folder.h"
#include "store/table_creation.h"

using namespace voltrell;

namespace {

class KillAt : public store::CreationProgress {
 public:
  explicit KillAt(QString point) : point_(std::move(point)) {}
  void status(const QString& text) override { reached(QStringLiteral("status:") + text); }
  void box(const QString& box, const QString& text) override {
    reached(box + QLatin1Char(':') + text);
  }

 private:
  void reached(const QString& point) const {
    if (point == point_) std::raise(SIGKILL);
  }
  QString point_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  engine::engineSettings().hideDeleted = true;
  const QString path = QString::fromLocal8Bit(argv[1]);
  store::DataFolder folder(path);
  const store::DataFolder noDefaults(path + QStringLiteral("no defaults/"));
  KillAt progress(QString::fromLocal8Bit(argv[2]));
  store::createPackAndReindex(folder, noDefaults, progress);
  return 3;
}
