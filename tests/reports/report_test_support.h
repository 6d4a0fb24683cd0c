#pragma once
// What the report tests share: a register in a fresh database, a TMPEVENT of chosen rows in a
// temp folder, and a layout rendered to PDF and read back as text with pdftotext -layout.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "engine/table.h"
#include "forms/services/report_preview.h"
#include "projects/project/project_test_support.h"
#include "register/register_test_support.h"
#include "store/data_folder.h"
#include "store/schema.h"

namespace voltrell::reports::testing {

using registers::testing::number10;
using registers::testing::ymd;

inline std::string padded(const std::string& text, std::size_t width) {
  std::string value = text.substr(0, width);
  value.resize(width, ' ');
  return value;
}

struct Appliance {
  int code = 0;
  std::string description, serial, maker;
};

struct Test {
  int asset = 0;
  engine::Date edate, renew;
  std::string refno = "", worker = "J SMITH", visual = "PASS", comments = "";
  int period = 12;
  bool flag = false;
};

inline void addAppliance(engine::Table& assets, const Appliance& a) {
  namespace f = store::fields;
  assets.append({{f::CODE, number10(a.code)},
                 {f::DESCRIP, padded(a.description, 30)},
                 {f::SERIALNO, padded(a.serial, 30)},
                 {f::MANUFACT, padded(a.maker, 30)}});
}

inline void addTest(engine::Table& events, const Test& t) {
  namespace f = store::fields;
  events.append({{f::ASSETNO, number10(t.asset)},
                 {f::EDATE, t.edate},
                 {f::RENEW, t.renew},
                 {f::REFNO, padded(t.refno, 10)},
                 {f::VISUALTEST, padded(t.visual, 30)},
                 {f::EARTHBOND, padded("PASS", 30)},
                 {f::CONTINUITY, padded("N/A", 30)},
                 {f::INSULATION, padded(">20MOHM", 30)},
                 {f::OPERATION, padded("PASS", 30)},
                 {f::OTHER, padded("", 30)},
                 {f::WORKER, padded(t.worker, 30)},
                 {f::PERIOD, static_cast<double>(t.period)},
                 {f::COMMENTS, t.comments},
                 {f::FLAG, t.flag}});
}

// A database with its register open, and a temp folder for TMPEVENT and the PDF files.
class ReportFixture {
 public:
  ReportFixture() : folder(database.folder()), assets(folder.open(store::POPASSET)) {}

  // A fresh TMPEVENT in the temp folder, open exclusively, with its descending tag.
  std::unique_ptr<engine::Table> makeCopy() {
    const store::DataFolder tempFolder(temp());
    auto copy = tempFolder.create(store::tmpEvent());
    for (const engine::TagSpec& tag : store::tmpEvent().tags) copy->createTag(tag);
    return copy;
  }
  QString temp() const { return dir.path() + QLatin1Char('/'); }
  QString copyPath() const { return temp() + QStringLiteral("TMPEVENT.DBF"); }
  QString pdf(const QString& name) const { return temp() + name + QStringLiteral(".pdf"); }

  projects::testing::ProjectDatabase database;
  store::DataFolder folder;
  std::unique_ptr<engine::Table> assets;
  QTemporaryDir dir;
};

// pdftotext, or "" when it is not installed.
inline QString pdftotext() { return QStandardPaths::findExecutable(QStringLiteral("pdftotext")); }

// The text of a PDF file, pages separated by form feeds.
inline QString pdfText(const QString& pdfPath) {
  QProcess process;
  process.start(pdftotext(), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
  process.waitForFinished(60000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The "Page size:" line of pdfinfo for the first page, e.g. "612 x 792 pts (letter)".
inline QString pdfPaper(const QString& pdfPath) {
  QProcess process;
  process.start(QStandardPaths::findExecutable(QStringLiteral("pdfinfo")), {pdfPath});
  process.waitForFinished(60000);
  for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
    if (line.startsWith(QStringLiteral("Page size:"))) return line;
  }
  return {};
}

// The number of images the PDF file shows (pdfimages -list), over all pages.
inline int pdfImageCount(const QString& pdfPath) {
  QProcess process;
  process.start(QStandardPaths::findExecutable(QStringLiteral("pdfimages")),
                {QStringLiteral("-list"), pdfPath});
  process.waitForFinished(60000);
  const QStringList lines =
      QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  return static_cast<int>(lines.size()) - 2;  // below two heading lines
}

inline QStringList pdfPages(const QString& pdfPath) {
  QStringList pages = pdfText(pdfPath).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

inline QString renderedText(forms::ReportLayout& layout, const QString& pdfPath,
                            QPageSize::PageSizeId size = QPageSize::A4) {
  forms::renderToPdf(layout, pdfPath, size);
  return pdfText(pdfPath);
}

}  // namespace voltrell::reports::testing
