#pragma once
// The report logo held in a header's LOGO field, as a picture. The field holds the bytes of a
// standard image file (PNG, BMP, JPEG); a logo stored by another program as an embedded bitmap
// object is found by the bitmap file inside it.

#include <QByteArray>
#include <QImage>

namespace voltrell::forms {

// The picture in `bytes`; a null image when the bytes hold none (empty field, unknown data).
QImage logoImage(const QByteArray& bytes);

}  // namespace voltrell::forms
