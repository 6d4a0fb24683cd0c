// The logo field's bytes become a picture: standard image files as they are, an embedded
// bitmap object by the bitmap file inside it, anything else as no picture.
#include "forms/logo_image.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using voltrell::forms::logoImage;

namespace {

// A 3x2 picture with a distinct colour in each corner, so a decode that loses rows or columns
// or swaps them shows.
QImage samplePicture() {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setPixelColor(0, 0, Qt::red);
  image.setPixelColor(2, 0, Qt::green);
  image.setPixelColor(0, 1, Qt::blue);
  return image;
}

QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

void compareLossless(const QImage& shown, const QImage& expected) {
  QVERIFY(!shown.isNull());
  QCOMPARE(shown.convertToFormat(QImage::Format_RGB32), expected);
}

// A bitmap object as another program stores it: an object header naming the server (with
// chance "BM" pairs in it), the bitmap file, then trailing presentation data.
QByteArray wrappedInObject(const QByteArray& bitmapFile) {
  QByteArray object("\x1c\x00\x00\x00\x02\x00PBrush\x00BMP\x00", 17);
  object += QByteArray("BM\x10\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00",
                       18);  // a header that looks right but holds no picture
  object += QByteArray(40, '\x7f');
  object += bitmapFile;
  object += QByteArray("\x01\x05\x00\x00\x00\x00\x00\x00BM", 10);
  return object;
}

}  // namespace

class LogoImageTest : public QObject {
  Q_OBJECT

 private slots:
  void standardImageFilesDecodeAsTheyAre() {
    const QImage picture = samplePicture();
    compareLossless(logoImage(encoded(picture, "PNG")), picture);
    compareLossless(logoImage(encoded(picture, "BMP")), picture);
    const QImage jpeg = logoImage(encoded(picture, "JPEG"));
    QCOMPARE(jpeg.size(), picture.size());
  }

  void embeddedBitmapObjectShowsTheBitmapInside() {
    const QImage picture = samplePicture();
    compareLossless(logoImage(wrappedInObject(encoded(picture, "BMP"))), picture);
  }

  void bytesWithoutAPictureGiveNoImage() {
    const QByteArray bitmap = encoded(samplePicture(), "BMP");
    const QByteArray cases[] = {
        {},                                               // empty field
        QByteArray(300, '\0'),                            // blank object
        QByteArray("not a picture at all, BM BM BM"),     // text with chance pairs
        wrappedInObject(bitmap.left(bitmap.size() / 3)),  // bitmap cut short
        encoded(samplePicture(), "PNG").left(20),         // image file cut short
    };
    for (const QByteArray& bytes : cases) {
      QVERIFY2(logoImage(bytes).isNull(), bytes.left(32).toHex().constData());
    }
  }
};

QTEST_MAIN(LogoImageTest)
#include "logo_image_test.moc"
