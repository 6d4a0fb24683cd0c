/*
 * Copies the embedded zip program to disk and leaves a file that is already there alone. The bytes
 * go to a temporary file that becomes the target only on commit, so a failed write leaves no
 * partial program behind.
 */
#include "shell/zip_program.h"

#include <QFile>
#include <QSaveFile>

#include "engine/error.h"

// The program's own zip program, built with it and carried in this library.
static void registerZipProgram() { Q_INIT_RESOURCE(zapzip); }

namespace voltrell::shell {

bool writeZipProgram(const QString& whereami, const QString& resource) {
  // Qt resources in a static library need this explicit registration before their path can be
  // opened.
  registerZipProgram();
  const QString target = whereami + QStringLiteral("ZAPZIP.EXE");
  if (QFile::exists(target)) return false;
  QFile source(resource);
  if (!source.open(QIODevice::ReadOnly)) return false;
  QSaveFile file(target);
  // Permissions come last because the target exists only after commit; a short write counts as a
  // failure.
  const bool written =
      file.open(QIODevice::WriteOnly) && file.write(source.readAll()) == source.size() &&
      file.commit() &&
      QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
  if (!written) {
    throw engine::EngineError(engine::ErrorKind::Io, engine::ErrorNumber::WriteFailed,
                              "Cannot write the zip program",
                              target.toStdString() + ": " + file.errorString().toStdString());
  }
  return true;
}

}  // namespace voltrell::shell
