#pragma once
// The data folder as the maintenance windows use it: `datalocation` without trailing blanks,
// with a closing separator added unless it ends with one or with ":".

#include <QDir>
#include <QString>

#include "common/text_match.h"

namespace voltrell::store {

inline QString dataFolderOf(QString location) {
  location = common::withoutTrailingBlanks(location).toString();
  if (!location.endsWith(QLatin1Char(':')) && !location.endsWith(QDir::separator())) {
    location += QDir::separator();
  }
  return location;
}

}  // namespace voltrell::store
