#pragma once
// Small conversions between the program's QString paths and the engine's std::filesystem
// paths, and the text of padded fields.

#include <QFile>
#include <QString>
#include <filesystem>
#include <string>
#include <string_view>

namespace voltrell::store {

inline std::filesystem::path nativePath(const QString& path) {
  const QByteArray encoded = QFile::encodeName(path);
  return std::filesystem::path(std::string(encoded.constData(), encoded.size()));
}

// Text without leading and trailing blanks, as the tables' padded fields are compared.
inline std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace voltrell::store
