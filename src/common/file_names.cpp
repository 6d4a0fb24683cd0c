/*
 * Finds, tests and deletes folder entries by listing the folder and comparing names without regard
 * to case, so the result does not depend on the file system's own rule. Exact lookups go through
 * existingName, and wildcard lookups through matchesWildcard. Listings include hidden entries and
 * hold bare names, so the folder has to be put back in front before a file is touched.
 */
#include "common/file_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/path_helpers.h"

namespace voltrell::common {

namespace {

bool sameLetter(QChar a, QChar b) { return a.toCaseFolded() == b.toCaseFolded(); }

// Classic two-pointer wildcard match: on a mismatch, let the last "*" take one more
// character and try again.
bool matchPlain(QStringView pattern, QStringView name) {
  // starP is the place of the last "*" in the pattern, or -1 before one is met; starN is where the
  // name resumes after the characters that star has taken. Going back to the last star is enough,
  // as an earlier one gains nothing by taking more.
  qsizetype p = 0, n = 0, starP = -1, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || sameLetter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP >= 0) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // The name is used up, so only stars may be left over: "SITE*" matches "SITE" too.
  return p == pattern.size();
}

QStringList entriesOf(const QString& folder, QDir::Filters filters) {
  return QDir(folder).entryList(filters | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

bool matchesWildcard(QStringView pattern, QStringView name) {
  if (matchPlain(pattern, name)) return true;
  // "*." fails the plain match on "SITE1" for want of a dot, then matches as "*". "A.DBF" has a
  // dot, so it gets no second try.
  return pattern.size() > 1 && pattern.endsWith(u'.') && !name.contains(u'.') &&
         matchPlain(pattern.chopped(1), name);
}

std::optional<QString> existingName(const QString& folder, QStringView name) {
  const QString wanted = name.toString();
  // The exact spelling is tried first because a case-sensitive folder may hold several spellings;
  // otherwise the first match in the name-sorted listing wins.
  if (QFileInfo::exists(withClosingSeparator(folder) + wanted)) return wanted;
  for (const QString& entry : entriesOf(folder, QDir::AllEntries | QDir::System)) {
    if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return entry;
  }
  return std::nullopt;
}

QString pathInFolder(const QString& folder, QStringView name) {
  return withClosingSeparator(folder) + existingName(folder, name).value_or(name.toString());
}

bool MYFILE(QStringView name) {
  if (name.isEmpty()) return false;
  // Without a separator lastIndexOf gives -1, so cut is 0 and the whole name is the pattern.
  // Wildcards work in this last part only; the folder part is used as typed.
  const qsizetype cut = name.lastIndexOf(pathSeparator()) + 1;
  const QStringView pattern = name.mid(cut);
  if (pattern.isEmpty()) return false;
  const QString folder = cut == 0 ? QStringLiteral(".") : name.left(cut).toString();
  for (const QString& entry : entriesOf(folder, QDir::Files)) {
    if (matchesWildcard(pattern, entry)) return true;
  }
  return false;
}

QStringList deleteMatching(const QString& folder, const QStringList& patterns) {
  QStringList failed;
  // QDir::Files lists links to files and, with System, dangling links; links to folders
  // count as folders and are not listed.
  for (const QString& entry : entriesOf(folder, QDir::Files | QDir::System)) {
    bool matched = false;
    for (const QString& pattern : patterns) matched = matched || matchesWildcard(pattern, entry);
    if (!matched) continue;
    const QString path = withClosingSeparator(folder) + entry;
    // A failed removal is noted and the loop goes on, so one stubborn file does not keep the
    // others from being deleted.
    if (!QFile::remove(path)) failed.append(entry);
  }
  return failed;
}

}  // namespace voltrell::common
