/*
 * Collects blocks, assigns them to pages by height and paints one page at a time; a separate
 * helper breaks text into lines. Counting and painting both run the layout afresh, so they agree
 * as long as no block is added in between. The placed entries point into the block vectors and
 * serve just the call that made them.
 */
#include "reports/report_flow.h"

#include <QPainter>
#include <QTextLayout>

namespace voltrell::reports {

int ReportFlow::addSection(FlowBlock heading) {
  sections_.push_back(std::move(heading));
  return static_cast<int>(sections_.size()) - 1;
}

void ReportFlow::add(FlowBlock block) { blocks_.push_back(std::move(block)); }

// Heights 10 and 20 that keep with the next, then 30 that does not, give 60: the block ending the
// chain counts too.
double ReportFlow::heightKeptTogether(std::size_t first) const {
  double height = 0;
  for (std::size_t i = first; i < blocks_.size(); ++i) {
    height += blocks_[i].height;
    if (!blocks_[i].keepWithNext) break;
  }
  return height;
}

std::vector<std::vector<ReportFlow::Placed>> ReportFlow::layOut() const {
  std::vector<std::vector<Placed>> pages(1);
  double used = 0;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const FlowBlock& block = blocks_[i];
    // Testing used > 0 lets a block taller than the page start on an empty one without a blank
    // page before it.
    if (used > 0 && used + heightKeptTogether(i) > pageHeight_) {
      pages.emplace_back();
      used = 0;
      // Headings are inserted just here, after a break.
      if (block.section >= 0) {
        const FlowBlock& heading = sections_[block.section];
        pages.back().push_back({&heading, 0});
        used = heading.height;
      }
    }
    pages.back().push_back({&block, used});
    used += block.height;
  }
  return pages;
}

void ReportFlow::paintPage(QPainter& painter, int page, double top) const {
  const std::vector<std::vector<Placed>> pages = layOut();
  if (page < 0 || page >= static_cast<int>(pages.size())) return;
  for (const Placed& placed : pages[page]) {
    painter.save();
    placed.block->paint(painter, top + placed.top);
    painter.restore();
  }
}

QStringList wrappedLines(const QString& text, const QFont& font, QPaintDevice& device,
                         double width) {
  QStringList lines;
  for (const QString& paragraph :
       QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'))) {
    if (paragraph.trimmed().isEmpty()) {
      lines << QString();
      continue;
    }
    QTextLayout layout(paragraph, font, &device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // Trimming drops the blank at which the line was broken.
      lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return lines;
}

}  // namespace voltrell::reports
