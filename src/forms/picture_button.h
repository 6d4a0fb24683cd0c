#pragma once
// Picture buttons without caption: close, preview and calendar. The picture comes from the
// desktop's icon theme, with a picture drawn by the program where the theme has none.

#include <QIcon>
#include <QPushButton>

namespace voltrell::forms {

enum class Picture { Close, Preview, Calendar };

QIcon pictureIcon(Picture picture);

class PictureButton : public QPushButton {
  Q_OBJECT
 public:
  PictureButton(const QString& objectName, Picture picture, QWidget* parent = nullptr);
};

}  // namespace voltrell::forms
