#pragma once
// Blocks of a report laid out top to bottom over pages before anything is painted, so that
// the number of pages is known to every page's footer. A block belongs to a section whose
// heading block (column captions) is painted again at the top of a page that continues it.

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace voltrell::reports {

struct FlowBlock {
  double height = 0;
  std::function<void(QPainter& painter, double top)> paint;
  int section = -1;           // -1: none
  bool keepWithNext = false;  // starts a new page unless the next block fits below it
};

class ReportFlow {
 public:
  explicit ReportFlow(double pageHeight) : pageHeight_(pageHeight) {}

  // The heading repeated on the pages that continue `section`; returns the section's number.
  int addSection(FlowBlock heading);
  void add(FlowBlock block);

  // The number of pages; a block that does not fit below the last one starts a new page.
  int pageCount() const { return static_cast<int>(layOut().size()); }
  // Paints page `page` (0-based) from `top` downwards.
  void paintPage(QPainter& painter, int page, double top) const;

 private:
  struct Placed {
    const FlowBlock* block;
    double top;
  };
  std::vector<std::vector<Placed>> layOut() const;
  // The block and those it keeps with it on one page.
  double heightKeptTogether(std::size_t first) const;

  double pageHeight_;
  std::vector<FlowBlock> sections_;
  std::vector<FlowBlock> blocks_;
};

// `text` broken into lines no wider than `width` in `font` on `device` (at blanks, a longer
// word cut), keeping its own line breaks; an empty line stays as an empty string.
QStringList wrappedLines(const QString& text, const QFont& font, QPaintDevice& device,
                         double width);

}  // namespace voltrell::reports
