#pragma once
// The zip program ZAPZIP.EXE that backup and restore run, carried by the program as the
// resource ":/zapzip/ZAPZIP.EXE" and written to the program folder when it is missing.

#include <QString>

namespace voltrell::shell {

inline const QString kZipProgramResource = QStringLiteral(":/zapzip/ZAPZIP.EXE");

// Writes the resource's bytes unchanged to whereami + "ZAPZIP.EXE", executable, when that
// file does not exist. Writes nothing when the file exists or the program carries no such
// resource. Returns whether it wrote the file; a failed write throws engine::EngineError.
bool writeZipProgram(const QString& whereami, const QString& resource = kZipProgramResource);

}  // namespace voltrell::shell
