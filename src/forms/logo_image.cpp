#include "forms/logo_image.h"

#include <QtEndian>
#include <array>
#include <cstdint>

namespace voltrell::forms {
namespace {

constexpr qsizetype kBitmapFileHeaderSize = 14;
constexpr qsizetype kInfoHeaderSizeOffset = kBitmapFileHeaderSize;

std::uint32_t littleEndian32(const QByteArray& bytes, qsizetype at) {
  return qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
}

// Whether a bitmap file could start at `at`: "BM", then after the 14-byte file header an
// information header of one of the sizes the bitmap formats define. Filters out the many
// chance "BM" pairs of an object's other data before anything is decoded.
bool bitmapHeaderAt(const QByteArray& bytes, qsizetype at) {
  if (bytes.size() - at < kBitmapFileHeaderSize + 4) return false;
  if (bytes[at] != 'B' || bytes[at + 1] != 'M') return false;
  static constexpr std::array<std::uint32_t, 6> kInfoHeaderSizes{12, 40, 52, 56, 108, 124};
  const std::uint32_t infoSize = littleEndian32(bytes, at + kInfoHeaderSizeOffset);
  for (const std::uint32_t size : kInfoHeaderSizes) {
    if (infoSize == size) return true;
  }
  return false;
}

// The first bitmap file inside `bytes` that decodes, read from its header to the end.
QImage embeddedBitmap(const QByteArray& bytes) {
  for (qsizetype at = bytes.indexOf("BM"); at >= 0; at = bytes.indexOf("BM", at + 1)) {
    if (!bitmapHeaderAt(bytes, at)) continue;
    const QImage image = QImage::fromData(QByteArrayView(bytes).sliced(at), "BMP");
    if (!image.isNull()) return image;
  }
  return {};
}

}  // namespace

QImage logoImage(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  const QImage image = QImage::fromData(bytes);
  if (!image.isNull()) return image;
  return embeddedBitmap(bytes);
}

}  // namespace voltrell::forms
